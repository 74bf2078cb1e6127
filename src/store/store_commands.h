// store_get, store_set and store_remove: the front end's way to the settings store.
#pragma once

#include "core/commands.h"

namespace wm {
void register_store_commands(CommandTable& table);
}
