// The system call behind keeping a window out of screen captures, replaceable for tests (the
// call does nothing under some emulators, so tests check what is asked of it).
#pragma once

#include "shell/windows/window_styles.h"

namespace wm::overlay {

// nullptr restores the system's own call.
void set_capture_affinity_setter(shell::DisplayAffinitySetter setter);

}  // namespace wm::overlay
