/*
 * Switches a window's click-through, topmost and capture-exclusion states through Win32 calls,
 * turning the integer handle back into an HWND each time. The functions hold no state between
 * calls.
 */
#include "shell/windows/window_styles.h"

#include <windows.h>

namespace wm::shell {

namespace {
HWND as_hwnd(NativeWindow window) { return reinterpret_cast<HWND>(static_cast<intptr_t>(window)); }

int system_affinity(NativeWindow window, uint32_t affinity) {
  return SetWindowDisplayAffinity(as_hwnd(window), affinity);
}
}  // namespace

bool set_click_through(NativeWindow window, bool through) {
  const HWND hwnd = as_hwnd(window);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  const LONG_PTR flags = WS_EX_TRANSPARENT | WS_EX_LAYERED;
  // SetWindowLongPtrW returns the previous style, and 0 is a valid one. With the last error
  // cleared first, a 0 counts as failure only if the call itself set an error.
  SetLastError(0);
  if (SetWindowLongPtrW(hwnd, GWL_EXSTYLE, through ? (style | flags) : (style & ~flags)) == 0 &&
      GetLastError() != 0)
    return false;
  // A layered window stays invisible until it says how to draw: fully opaque, as before.
  if (through) SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
  return true;
}

bool set_always_on_top(NativeWindow window, bool on_top) {
  return SetWindowPos(as_hwnd(window), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != 0;
}

uint32_t capture_affinity(bool hidden) { return hidden ? 0x11u : 0u; }

bool set_hidden_from_capture(NativeWindow window, bool hidden, DisplayAffinitySetter apply) {
  // A null setter selects system_affinity; either one reports success as non-zero.
  return (apply != nullptr ? apply : system_affinity)(window, capture_affinity(hidden)) != 0;
}

}  // namespace wm::shell
