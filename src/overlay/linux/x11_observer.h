// The keyboard observer on X11: XInput2 raw key events on the root window, so that it sees the
// keys of every window without grabbing or swallowing any, and the active window followed from
// the window manager's _NET_ACTIVE_WINDOW. It runs on a thread of its own with a connection of
// its own and blocks on that connection while nothing happens.
#pragma once

#include <memory>

#include "overlay/chords.h"

namespace wm::overlay {

class X11KeyObserver {
 public:
  // Starts observing into the engine; null when there is no X server or no XInput2.
  static std::unique_ptr<X11KeyObserver> start(ChordEngine& engine);
  virtual ~X11KeyObserver() = default;  // stops the thread and closes the connection
  // The active window as last seen (0 when none).
  virtual WindowHandle active_window() const = 0;
};

}  // namespace wm::overlay
