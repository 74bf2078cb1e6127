#include "core/paths.h"

#include <cstdlib>

namespace wm {

std::filesystem::path path_from_utf8(std::string_view utf8) { return std::filesystem::path(utf8); }

std::string path_to_utf8(const std::filesystem::path& path) { return path.native(); }

std::string generic_path_to_utf8(const std::filesystem::path& path) { return path.generic_string(); }

std::optional<std::string> environment_utf8(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace wm
