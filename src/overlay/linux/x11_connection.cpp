/*
 * Sorts Xlib errors by a mutex-guarded list of connections. An error on a listed one raises a
 * counter of the thread the handler runs on, and a trap compares that counter with its value at
 * construction, so a trap must be checked on the thread that made it.
 */
#include "overlay/linux/x11_connection.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace wm::overlay::x11 {
namespace {

std::mutex connections_mutex;
std::vector<Display*> connections;
XErrorHandler previous_handler = nullptr;
thread_local unsigned long errors_seen = 0;

bool ours(Display* display) {
  std::lock_guard lock(connections_mutex);
  return std::find(connections.begin(), connections.end(), display) != connections.end();
}

int on_error(Display* display, XErrorEvent* event) {
  if (ours(display)) {
    ++errors_seen;
    return 0;
  }
  return previous_handler ? previous_handler(display, event) : 0;
}

}  // namespace

Display* open_connection() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  std::lock_guard lock(connections_mutex);
  if (connections.empty() && previous_handler == nullptr) {
    XErrorHandler before = XSetErrorHandler(on_error);
    // Keeping on_error as its own predecessor would make it call itself endlessly.
    if (before != on_error) previous_handler = before;
  }
  connections.push_back(display);
  return display;
}

void close_connection(Display* display) {
  if (!display) return;
  {
    // The lock ends before XCloseDisplay, which can run on_error, and that takes the same mutex.
    std::lock_guard lock(connections_mutex);
    std::erase(connections, display);
  }
  XCloseDisplay(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), before_(errors_seen) {}

bool ErrorTrap::ok() {
  XSync(display_, False);
  return errors_seen == before_;
}

bool ErrorTrap::ok_after_reply() const { return errors_seen == before_; }

}  // namespace wm::overlay::x11
