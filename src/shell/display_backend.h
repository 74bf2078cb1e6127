// Which display the GTK back end opens. The game under a Windows compatibility layer draws an
// X11 window (through XWayland on a Wayland desktop), and the overlay needs X11's stacking,
// input shapes and raw key events to follow it; a GTK program on a Wayland desktop would take
// the Wayland back end by default and then could find and follow nothing. So X11 is asked for
// whenever there is an X11 display, unless the user chose a back end with GDK_BACKEND.
#pragma once

#include <optional>
#include <string>

namespace wm::shell {

struct DisplayChoice {
  bool force_x11 = false;
  std::optional<std::string> notice;  // what to say on the error stream about the choice
};

// From the values of DISPLAY, WAYLAND_DISPLAY and GDK_BACKEND (null when unset).
DisplayChoice choose_display_backend(const char* display, const char* wayland_display,
                                     const char* gdk_backend);

}  // namespace wm::shell
