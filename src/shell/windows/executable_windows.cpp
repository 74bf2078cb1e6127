#include <windows.h>

#include <string>

#include "shell/executable.h"

namespace wm::shell {

// A running program's file cannot be replaced on Windows, so the module's own name is its file.
std::filesystem::path running_executable() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace wm::shell
