// The window system on Windows: top-level windows in Z order from EnumWindows, titles in wide
// text, processes by OpenProcess with limited query rights.
#include <windows.h>

#include <mutex>
#include <vector>

#include "core/windows/wide.h"
#include "overlay/window_system.h"

namespace wm::overlay {

namespace {

HWND as_hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<intptr_t>(window)); }
WindowHandle as_handle(HWND window) { return static_cast<WindowHandle>(reinterpret_cast<intptr_t>(window)); }

// Whether the token of a process is elevated; none when it cannot be read.
std::optional<bool> elevated(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
  CloseHandle(token);
  if (!ok) return std::nullopt;
  return elevation.TokenIsElevated != 0;
}

class Win32WindowSystem final : public WindowSystem {
 public:
  std::vector<WindowHandle> top_level_windows() override {
    std::vector<WindowHandle> windows;
    EnumWindows(
        [](HWND window, LPARAM into) -> BOOL {
          reinterpret_cast<std::vector<WindowHandle>*>(into)->push_back(as_handle(window));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
  }

  bool is_visible(WindowHandle window) override { return IsWindowVisible(as_hwnd(window)) != 0; }

  std::optional<std::string> title(WindowHandle window) override {
    const int length = GetWindowTextLengthW(as_hwnd(window));
    if (length <= 0) return std::nullopt;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(as_hwnd(window), text.data(), length + 1);
    if (got <= 0) return std::nullopt;
    text.resize(static_cast<size_t>(got));
    return win::narrow(text);
  }

  std::optional<Rect> rect(WindowHandle window) override {
    RECT r{};
    if (!GetWindowRect(as_hwnd(window), &r)) return std::nullopt;
    return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  }

  uint32_t process_id(WindowHandle window) override {
    DWORD pid = 0;
    GetWindowThreadProcessId(as_hwnd(window), &pid);
    return pid;
  }

  std::optional<std::string> process_executable(uint32_t pid) override {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return std::nullopt;
    wchar_t buffer[1024];
    DWORD size = 1024;
    const BOOL ok = QueryFullProcessImageNameW(process, 0, buffer, &size);
    CloseHandle(process);
    if (!ok) return std::nullopt;
    return win::narrow(std::wstring_view(buffer, size));
  }

  std::optional<bool> process_above_us(uint32_t pid) override {
    const auto ours = elevated(GetCurrentProcess());
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // A process this one may not even query runs above it.
    if (process == nullptr)
      return GetLastError() == ERROR_ACCESS_DENIED ? std::optional<bool>(true) : std::nullopt;
    const auto theirs = elevated(process);
    CloseHandle(process);
    if (!ours || !theirs) return std::nullopt;
    return *theirs && !*ours;
  }

  bool is_window(WindowHandle window) override { return IsWindow(as_hwnd(window)) != 0; }
  bool focus(WindowHandle window) override { return SetForegroundWindow(as_hwnd(window)) != 0; }
  WindowHandle foreground() override { return as_handle(GetForegroundWindow()); }
};

}  // namespace

WindowSystem* system_window_system() {
  // Never destroyed: other threads may ask while the process ends. The calls are thread-safe.
  static auto* system = new Win32WindowSystem();
  return system;
}

}  // namespace wm::overlay
