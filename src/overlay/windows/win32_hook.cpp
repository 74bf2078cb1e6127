// The process-wide keyboard hook on Windows: a low-level hook on a thread of its own with a
// message loop, feeding the chord engine and always passing the event on.
#include <windows.h>

#include <mutex>
#include <thread>

#include "core/crash_log.h"
#include "overlay/chords.h"

namespace wm::overlay {

namespace {

LRESULT CALLBACK ll_keyboard_proc(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
      trigger_engine().key_down(event->vkCode,
                                static_cast<WindowHandle>(reinterpret_cast<intptr_t>(GetForegroundWindow())));
    else if (message == WM_KEYUP || message == WM_SYSKEYUP)
      trigger_engine().key_up(event->vkCode);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

void start_keyboard_hook(std::function<void()> callback) {
  static std::once_flag once;
  std::call_once(once, [&] {
    trigger_engine().set_callback(std::move(callback));
    try {
      std::thread([] {
        // No module: a low-level hook runs in this process, on this thread's message loop.
        if (SetWindowsHookExW(WH_KEYBOARD_LL, ll_keyboard_proc, nullptr, 0) == nullptr) return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
      }).detach();
    } catch (const std::system_error&) {
      fault("failed to spawn thread");
    }
  });
}

}  // namespace wm::overlay
