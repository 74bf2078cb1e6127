#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "core/windows/known_folder.h"
#include "shell/system_folders.h"

namespace wm::shell {

using win::known_folder;

// Roaming data for configuration and data, the machine's own for local data and caches.
std::optional<std::filesystem::path> system_folder(SystemFolder which) {
  switch (which) {
    case SystemFolder::Home:
      return known_folder(FOLDERID_Profile);
    case SystemFolder::Config:
    case SystemFolder::Data:
      return known_folder(FOLDERID_RoamingAppData);
    case SystemFolder::LocalData:
    case SystemFolder::Cache:
      return known_folder(FOLDERID_LocalAppData);
  }
  return std::nullopt;
}

}  // namespace wm::shell
