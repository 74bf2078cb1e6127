// `update_supported`: whether this program can update itself. It always can; where its folder
// is not writable the install itself says so.
#pragma once

#include "core/commands.h"

namespace wm {
void register_update_commands(CommandTable& table);
}
