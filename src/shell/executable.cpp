#include "shell/executable.h"

#include <string_view>
#include <system_error>

#include "core/paths.h"

namespace wm::shell {

std::filesystem::path undeleted_path(const std::string& link) {
  // Once an install has renamed a new file over it, the kernel names the old one "(deleted)".
  constexpr std::string_view deleted = " (deleted)";
  if (link.ends_with(deleted)) {
    const auto kept = path_from_utf8(std::string_view(link).substr(0, link.size() - deleted.size()));
    if (std::filesystem::exists(kept)) return kept;
  }
  return path_from_utf8(link);
}

}  // namespace wm::shell
