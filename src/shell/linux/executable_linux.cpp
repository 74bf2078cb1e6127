/*
 * Finds the running program through /proc/self/exe, and answers that link itself when reading it
 * fails.
 */
#include <system_error>

#include "shell/executable.h"

namespace wm::shell {

std::filesystem::path running_executable() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path("/proc/self/exe") : undeleted_path(p.native());
}

}  // namespace wm::shell
