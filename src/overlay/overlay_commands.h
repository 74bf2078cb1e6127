// The overlay commands: following the game's window, click-through, the status the main page
// polls, trigger chords, and the small game checks answered on the main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/commands.h"
#include "overlay/chords.h"
#include "overlay/overlay_state.h"
#include "overlay/window_system.h"

namespace wm {

void register_overlay_commands(CommandTable& table);

// The window system the commands use: the system's, unless a test put its own in place (null
// gives the system's back again).
overlay::WindowSystem* overlay_window_system();
void use_window_system(overlay::WindowSystem* ws);

// Game detection switched off: TALLOWMARK_NO_DETECT present (`env_present`), else an argument
// that is exactly "--no-detect".
bool standalone_mode(bool env_present, const std::vector<std::string>& arguments);
bool standalone_mode();  // for this process

struct OverlayStatus {
  bool attached = false, click_through = false, game_running = false, standalone = false, transparent = true,
       game_elevated = false;
};
json to_json(const OverlayStatus& status);

// What get_overlay_status answers. `ws` may be null only in standalone mode.
OverlayStatus overlay_status(const OverlayState& state, overlay::WindowSystem* ws, bool standalone);

// Whether a global hot key may act: the game, this program or nothing is in front.
bool game_or_app_in_front(const OverlayState& state, overlay::WindowSystem& ws, bool without_game,
                          uint32_t own_pid);

// The chords of set_overlay_triggers, each an object {vk, ctrl, shift, alt} or an array of the
// four; a missing or mistyped field fails the whole list. (A key given twice never gets here:
// the shell refuses a page message that repeats a key.)
std::vector<overlay::KeyChord> decode_trigger_chords(const Args& args);

// The game's folder under Documents/My Games, and its configuration file's name.
std::string game_config_file_name(std::string_view game);

// game_in_exclusive_fullscreen for a Documents folder (none: false); `extra_documents` are
// further Documents folders to look in after it (the game's own prefix under the compatibility
// layer).
bool game_in_exclusive_fullscreen(const std::optional<std::string>& documents,
                                  const std::vector<std::string>& extra_documents, std::string_view game);

}  // namespace wm
