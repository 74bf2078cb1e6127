// The add-on commands on the command channel. No view of the program calls them; they serve
// add-on hosts and tools that speak the channel.
#pragma once

#include "core/commands.h"

namespace wm {
void register_addon_commands(CommandTable& table);
}
