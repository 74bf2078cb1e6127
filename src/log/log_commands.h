// The host commands of the client log: reading its new lines, listing its characters and
// finding it.
#pragma once

#include "core/commands.h"

namespace wm {

void register_log_commands(CommandTable& table);

}  // namespace wm
