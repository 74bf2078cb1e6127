// Process restart on Windows: the program's own file is started again with the arguments it was
// given, then this process ends (the caller ends it, with the exit code the shell asked for).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wm::shell {

// Lets the single-instance lock go, then starts the program's own file (running_executable)
// again with arguments (UTF-8,
// after the program's own name), in this process's working folder, inheriting no handle of this
// one. None on success; else the system's reason. Call it from the thread that claimed the
// lock, once the event loop has ended, and end the process right after it.
std::optional<std::string> start_program_again(const std::vector<std::string>& arguments);

}  // namespace wm::shell
