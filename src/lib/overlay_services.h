// The overlay services that window set-up and widget placement rely on. The keyboard observer
// and the game-window search live behind this interface so that their platform bodies can
// change without touching the callers.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib/overlay_state.h"

namespace wm {

// Keeps the trigger callback for the life of the process. Only the first call counts; later
// callbacks are dropped. The callback may be called from any thread and must return at once.
void start_keyboard_hook(std::function<void()> on_trigger);

// The game's top-level window: "poe1" looks for the first game, any other text for the second.
// None when the game has no window. Callers hold the active-game lock.
std::optional<WindowInfo> find_window_for_game(const std::string& game);

// Runs the stored trigger callback, if any. The keyboard observer calls this on each chord.
void fire_keyboard_trigger();

}  // namespace wm
