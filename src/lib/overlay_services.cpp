#include "lib/overlay_services.h"

#include <memory>
#include <mutex>

namespace wm {
namespace {

struct TriggerSlot {
  std::once_flag filled;
  std::shared_ptr<const std::function<void()>> callback;
  std::mutex mutex;
};

TriggerSlot& slot() {
  static TriggerSlot s;
  return s;
}

}  // namespace

void start_keyboard_hook(std::function<void()> on_trigger) {
  auto& s = slot();
  std::call_once(s.filled, [&] {
    std::lock_guard lock(s.mutex);
    s.callback = std::make_shared<const std::function<void()>>(std::move(on_trigger));
  });
  // No observer thread yet: chords reach fire_keyboard_trigger once the X11 observer exists.
}

void fire_keyboard_trigger() {
  auto& s = slot();
  std::shared_ptr<const std::function<void()>> callback;
  {
    std::lock_guard lock(s.mutex);
    callback = s.callback;
  }
  if (callback && *callback) (*callback)();
}

std::optional<WindowInfo> find_window_for_game(const std::string& game) {
  (void)game;
  return std::nullopt;  // game-window discovery is not available on this platform yet
}

}  // namespace wm
