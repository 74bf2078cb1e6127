// The account commands: the device-code link, status, sign-out, the game token and the game
// interface calls. No view of the front end calls them; add-ons and tests do.
#pragma once

#include "core/commands.h"

namespace wm {

void register_account_commands(CommandTable& table);

}  // namespace wm
