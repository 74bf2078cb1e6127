// The builds commands: the calculation engine, the build planner's files and the remote build
// data.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/commands.h"

namespace wm {

struct BuildsWiring {
  // The Steam library folders, in the order the client log's search tries them.
  std::function<std::vector<std::string>()> steam_libraries;
};

void register_builds_commands(CommandTable& table, BuildsWiring wiring);

}  // namespace wm
