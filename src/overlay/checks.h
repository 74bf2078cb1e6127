// Two conditions that break the overlay where the player cannot see why: the game running with
// rights this program lacks (its keys then never reach the observer), and the game in exclusive
// full screen (it minimises at every click on an overlay window).
#pragma once

#include <string_view>

#include "overlay/window_system.h"

namespace wm::overlay {

// Whether the game's process runs above this one. The answer for a handle is computed once and
// then kept until another handle is asked about. Any failure reads as false.
bool game_above_us(WindowSystem& ws, WindowHandle game_window);
// Forgets the kept answer (tests).
void reset_game_above_us_cache();

// Whether some line of a configuration text sets `key` to true: split at the first "=", the
// trimmed left part equals the key exactly, the trimmed right part is "true" in any ASCII case.
// Sections are not interpreted, and a later false does not undo an earlier true.
bool ini_says_exclusive_fullscreen(std::string_view text, std::string_view key);

// The game's configuration text asks for exclusive full screen: "fullscreen" true and
// "borderless_windowed_fullscreen" not true.
bool config_says_exclusive_fullscreen(std::string_view text);

}  // namespace wm::overlay
