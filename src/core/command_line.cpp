#include "core/command_line.h"

#include <utility>

namespace wm {

namespace {

std::vector<std::string>& arguments() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

void set_command_line(std::vector<std::string> args) { arguments() = std::move(args); }
const std::vector<std::string>& command_line() { return arguments(); }

}  // namespace wm
