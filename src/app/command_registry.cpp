/*
 * Collects the commands in one local table, which the register functions fill in turn, and returns
 * it. run_app wraps the result in a shared constant, so registration ends here.
 */
#include "app/command_registry.h"

#include "account/commands.h"
#include "addons/addon_commands.h"
#include "builds/builds_commands.h"
#include "discord/discord_commands.h"
#include "log/log_commands.h"
#include "log/log_location.h"
#include "overlay/overlay_commands.h"
#include "price_check/commands.h"
#include "speech/speech_commands.h"
#include "speech/speech_stubs.h"
#include "store/store_commands.h"
#include "updater/update_commands.h"
#include "windows/window_commands.h"

namespace wm {

// Each area registers its own commands; add one call per area.
CommandTable make_command_table() {
  CommandTable table;
  register_store_commands(table);
  register_speech_stub_commands(table);
  speech::register_speech_commands(table);
  register_window_commands(table);
  register_log_commands(table);
  register_discord_commands(table);
  register_price_check_commands(table);
  register_update_commands(table);
  register_overlay_commands(table);
  register_account_commands(table);
  // The folders are looked up when detect_build_folder asks, not while the table is built, so
  // start-up does not search for the log.
  register_builds_commands(
      table, {.steam_libraries = [] { return log::steam_library_folders(log::system_log_location()); }});
  register_addon_commands(table);
  return table;
}

}  // namespace wm
