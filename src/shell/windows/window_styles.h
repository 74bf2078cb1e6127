// The overlay's window styles on Windows, for the shell's window calls: click-through (the
// window lets the pointer fall to whatever is below it), kept out of screen captures, and above
// every other window. Each answers whether the system took it.
#pragma once

#include <cstdint>

namespace wm::shell {

using NativeWindow = int64_t;  // an HWND's value

bool set_click_through(NativeWindow window, bool through);
bool set_always_on_top(NativeWindow window, bool on_top);

// SetWindowDisplayAffinity's affinity for a window hidden from captures or not: 0x11
// (WDA_EXCLUDEFROMCAPTURE) or 0 (WDA_NONE).
uint32_t capture_affinity(bool hidden);
// The call itself, through `apply` (tests pass their own; the default is the system's).
using DisplayAffinitySetter = int (*)(NativeWindow window, uint32_t affinity);
bool set_hidden_from_capture(NativeWindow window, bool hidden, DisplayAffinitySetter apply = nullptr);

}  // namespace wm::shell
