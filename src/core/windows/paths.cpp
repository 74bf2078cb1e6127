/*
 * Converts paths and environment values between the program's UTF-8 and the UTF-16 of Windows,
 * through widen and narrow.
 */
#include "core/paths.h"

#include <cstdlib>

#include "core/windows/wide.h"

namespace wm {

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(win::widen(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) { return win::narrow(path.native()); }

// Separators become forward slashes: C:\a\b gives C:/a/b.
std::string generic_path_to_utf8(const std::filesystem::path& path) {
  return win::narrow(path.generic_wstring());
}

std::optional<std::string> environment_utf8(const char* name) {
  const wchar_t* value = _wgetenv(win::widen(name).c_str());
  if (value == nullptr) return std::nullopt;
  return win::narrow(value);
}

}  // namespace wm
