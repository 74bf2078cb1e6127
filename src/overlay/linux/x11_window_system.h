// The window system on an X11 desktop with an EWMH window manager (also XWayland, where a game
// under the compatibility layer draws its window).
#pragma once

#include <memory>

#include "overlay/window_system.h"

namespace wm::overlay {

// A window system over a connection of its own to $DISPLAY; null when there is no X server.
std::unique_ptr<WindowSystem> open_x11_window_system();

}  // namespace wm::overlay
