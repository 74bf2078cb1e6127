// The process-wide keyboard hook on X11: one observer for the life of the process.
#include <mutex>

#include "overlay/chords.h"
#include "overlay/linux/x11_observer.h"

namespace wm::overlay {

void start_keyboard_hook(std::function<void()> callback) {
  static std::once_flag once;
  std::call_once(once, [&] {
    trigger_engine().set_callback(std::move(callback));
    // Never stopped: the observer lives until the process ends, which leaves without running
    // static destructors. Without a display or XInput2 it does not start and no chord fires.
    static std::unique_ptr<X11KeyObserver> observer = X11KeyObserver::start(trigger_engine());
    (void)observer;
  });
}

}  // namespace wm::overlay
