// What the program was started with (main records it), for the parts that read switches.
#pragma once

#include <string>
#include <vector>

namespace wm {

void set_command_line(std::vector<std::string> arguments);
const std::vector<std::string>& command_line();

}  // namespace wm
