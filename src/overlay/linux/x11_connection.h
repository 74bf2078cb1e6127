// Our own connections to the X server, apart from the toolkit's. Xlib's error handler is
// process-wide: ours records errors of our connections (a window that vanished mid-question is
// an ordinary answer here) and passes every other connection's errors to the handler that was
// installed before it.
#pragma once

#include <X11/Xlib.h>

namespace wm::overlay::x11 {

// Opens a connection to $DISPLAY and marks it as ours; null when there is no X server.
Display* open_connection();
void close_connection(Display* display);

// Counts errors on our connections made by this thread between construction and ok().
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  // Waits for the server to answer everything sent so far; false when any of it failed.
  bool ok();
  // The same after a request that waited for its reply: the server answers in order, so any
  // error of it has arrived already and no further round trip is needed.
  bool ok_after_reply() const;

 private:
  Display* display_;
  unsigned long before_;
};

}  // namespace wm::overlay::x11
