#pragma once

#include "lib/commands.h"

namespace wm {

void register_discord_commands(CommandTable& table);

}  // namespace wm
