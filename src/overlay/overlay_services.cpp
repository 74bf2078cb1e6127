#include "overlay/overlay_services.h"

#include "overlay/chords.h"
#include "overlay/overlay_commands.h"

namespace wm {

void start_keyboard_hook(std::function<void()> on_trigger) {
  overlay::start_keyboard_hook(std::move(on_trigger));
}

std::optional<WindowInfo> find_window_for_game(const std::string& game) {
  // The commands' window system, which tests may replace.
  auto* ws = overlay_window_system();
  if (!ws) return std::nullopt;
  return overlay::find_window_for_game(*ws, game);
}

}  // namespace wm
