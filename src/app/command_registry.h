// The full command table of the program.
#pragma once

#include "core/commands.h"

namespace wm {
CommandTable make_command_table();
}
