// The program's own file, which a restart starts again and an update replaces.
#pragma once

#include <filesystem>
#include <string>

namespace wm::shell {

// The program's own executable, also after an install has replaced the file it was started from.
std::filesystem::path running_executable();
// The link text of /proc/self/exe (Linux) without the " (deleted)" the kernel adds to a replaced file,
// when a file of that name is there again.
std::filesystem::path undeleted_path(const std::string& link);

}  // namespace wm::shell
