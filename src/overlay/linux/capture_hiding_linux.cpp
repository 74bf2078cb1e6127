#include "overlay/capture_hiding.h"

namespace wm::overlay {

// X11 has no way to keep a window out of screen captures: every window is captured alike.
void set_window_capture_hidden(shell::Window&, bool) {}

}  // namespace wm::overlay
