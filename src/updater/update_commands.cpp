/*
 * Registers one command that answers true without looking at its context.
 */
#include "updater/update_commands.h"

namespace wm {

void register_update_commands(CommandTable& table) {
  table.add("update_supported", Runs::MainThread, [](CommandContext&) { return Answer::success(true); });
}

}  // namespace wm
