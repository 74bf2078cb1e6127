/*
 * Declares the function that adds the Discord presence command.
 */
#pragma once

#include "core/commands.h"

namespace wm {

void register_discord_commands(CommandTable& table);

}  // namespace wm
