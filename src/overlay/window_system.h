// The few questions the overlay asks the desktop's window system, as a small interface: the
// discovery rules (discovery.h) are written once over it, a back end per system answers it
// (linux/ for X11), and unit tests answer it with a fake.
//
// Every operation is best effort: a failure reads as none, false or 0, never as an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wm::overlay {

// A native window handle's value (an X11 window id here, an HWND on Windows). 0 is none.
using WindowHandle = int64_t;

// Screen coordinates of a window, its frame included.
struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // The desktop's top-level windows in stacking order, topmost first.
  virtual std::vector<WindowHandle> top_level_windows() = 0;
  // Whether the window is shown (mapped and not iconified).
  virtual bool is_visible(WindowHandle window) = 0;
  // The title as the window states it, UTF-8 with invalid bytes replaced; none when it has none.
  virtual std::optional<std::string> title(WindowHandle window) = 0;
  // The titles of many windows, in their order. A back end that can ask for them all at once
  // (one round trip to the server, however many windows) answers this itself.
  virtual std::vector<std::optional<std::string>> titles(const std::vector<WindowHandle>& windows) {
    std::vector<std::optional<std::string>> out;
    out.reserve(windows.size());
    for (const WindowHandle w : windows) out.push_back(title(w));
    return out;
  }
  // The frame-inclusive rectangle; none when the window is gone.
  virtual std::optional<Rect> rect(WindowHandle window) = 0;
  // The owning process, 0 when the window does not say.
  virtual uint32_t process_id(WindowHandle window) = 0;
  // The executable of a process: for a program run through a Windows compatibility layer, the
  // program's own (Windows) executable rather than the loader's. None when unreadable. The
  // path's bytes are the file system's (not necessarily UTF-8).
  virtual std::optional<std::string> process_executable(uint32_t pid) = 0;
  // The folder of the Windows compatibility prefix the process runs in (its drive links and
  // users live there); none for a native process or where there is no such layer.
  virtual std::optional<std::string> process_prefix(uint32_t pid) {
    (void)pid;
    return std::nullopt;
  }
  // Whether the process runs with rights this one lacks; none when it cannot be told.
  virtual std::optional<bool> process_above_us(uint32_t pid) = 0;
  virtual bool is_window(WindowHandle window) = 0;
  virtual bool focus(WindowHandle window) = 0;
  virtual WindowHandle foreground() = 0;
};

// This system's window system, opened on first use; none when there is no display to talk to
// (for example a Wayland session without X11). Shared by every thread: calls are serialised.
WindowSystem* system_window_system();

// Why system_window_system() is none, for the commands' error text.
inline constexpr const char* kNoWindowSystemError =
    "game window detection needs an X11 display, and none is available";

}  // namespace wm::overlay
