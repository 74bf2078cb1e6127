#include "shell/windows/instance_lock.h"

#include <windows.h>

#include "core/windows/wide.h"

namespace wm::shell {

namespace {

// Marks a hand-over among WM_COPYDATA messages.
constexpr ULONG_PTR kHandoverTag = 0x57494B4D;

HandoverReceiver* receiver_slot = nullptr;
// What the first instance holds: the owned mutex and its hand-over window.
HANDLE held_mutex = nullptr;
HWND held_window = nullptr;

LRESULT CALLBACK handover_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
    if (data != nullptr && data->dwData == kHandoverTag && receiver_slot != nullptr && *receiver_slot) {
      (*receiver_slot)(std::string(static_cast<const char*>(data->lpData), data->cbData));
      return TRUE;
    }
    return FALSE;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

std::wstring instance_mutex_name(std::string_view identifier) {
  return win::widen(identifier) + L"-instance-lock";
}
std::wstring instance_window_class(std::string_view identifier) {
  return win::widen(identifier) + L"-instance-window";
}

InstanceRole claim_instance(std::string_view identifier, const std::string& message,
                            HandoverReceiver receiver) {
  const std::wstring mutex_name = instance_mutex_name(identifier);
  const std::wstring window_name = instance_window_class(identifier);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (mutex != nullptr && !existed) {
    // Kept, as the lock, until the process ends.
    static HandoverReceiver kept;
    kept = std::move(receiver);
    receiver_slot = &kept;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = handover_proc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = window_name.c_str();
    RegisterClassExW(&cls);
    // A hidden top-level window rather than a message-only one, which FindWindowW cannot find.
    held_window = CreateWindowExW(0, window_name.c_str(), window_name.c_str(), WS_OVERLAPPED, 0, 0, 0, 0,
                                  nullptr, nullptr, cls.hInstance, nullptr);
    held_mutex = mutex;
    return InstanceRole::First;
  }
  if (mutex != nullptr) CloseHandle(mutex);
  const HWND first = FindWindowW(window_name.c_str(), window_name.c_str());
  if (first == nullptr) return InstanceRole::Alone;
  DWORD first_pid = 0;
  GetWindowThreadProcessId(first, &first_pid);
  AllowSetForegroundWindow(first_pid);
  COPYDATASTRUCT data{};
  data.dwData = kHandoverTag;
  data.cbData = static_cast<DWORD>(message.size());
  data.lpData = const_cast<char*>(message.data());
  // Waits until the first instance's callback has run.
  SendMessageW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return InstanceRole::HandedOver;
}

void release_instance() {
  if (held_window != nullptr) DestroyWindow(held_window);
  held_window = nullptr;
  if (held_mutex != nullptr) {
    ReleaseMutex(held_mutex);
    CloseHandle(held_mutex);
  }
  held_mutex = nullptr;
  receiver_slot = nullptr;
}

}  // namespace wm::shell
