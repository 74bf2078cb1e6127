// The overlay services that window set-up and widget placement rely on, over the game-window
// discovery and keyboard observer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "overlay/overlay_state.h"

namespace wm {

// Keeps the trigger callback for the life of the process and starts the keyboard observer.
// Only the first call counts; later callbacks are dropped. The callback is called on the
// observer's thread and must return at once.
void start_keyboard_hook(std::function<void()> on_trigger);

// The game's top-level window: "poe1" looks for the first game, any other text for the second.
// None when the game has no window or there is no window system. Callers hold the active-game
// lock.
std::optional<WindowInfo> find_window_for_game(const std::string& game);

}  // namespace wm
