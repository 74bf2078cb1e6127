// Keeping the program's windows out of screen captures, where the system has such a thing
// (Windows); elsewhere the step does nothing.
#pragma once

#include "core/app.h"

namespace wm::overlay {

// Keeps `window` out of screen captures when `hidden`, or lets captures see it again. A window
// whose native handle the shell cannot give is skipped, and a refused call is ignored: hiding
// from captures is a courtesy, never a reason to fail.
void set_window_capture_hidden(shell::Window& window, bool hidden);

}  // namespace wm::overlay
