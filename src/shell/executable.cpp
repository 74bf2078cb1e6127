#include "shell/executable.h"

#include <string_view>
#include <system_error>

namespace wm::shell {

std::filesystem::path undeleted_path(const std::string& link) {
  // Once an install has renamed a new file over it, the kernel names the old one "(deleted)".
  constexpr std::string_view deleted = " (deleted)";
  if (link.ends_with(deleted) && std::filesystem::exists(link.substr(0, link.size() - deleted.size())))
    return link.substr(0, link.size() - deleted.size());
  return link;
}

std::filesystem::path running_executable() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("/proc/self/exe") : undeleted_path(p.string());
}

}  // namespace wm::shell
