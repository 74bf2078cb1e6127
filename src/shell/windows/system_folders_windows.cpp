#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "shell/system_folders.h"

namespace wm::shell {

namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  std::optional<std::filesystem::path> found;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw)) && raw != nullptr && *raw != L'\0')
    found = std::filesystem::path(std::wstring(raw));
  CoTaskMemFree(raw);
  return found;
}

}  // namespace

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
