// Finding the game's main window among the desktop's top-level windows, and small facts about
// windows. No state: every search enumerates the windows again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "overlay/window_system.h"

namespace wm::overlay {

struct WindowInfo {
  WindowHandle hwnd = 0;
  std::string title;  // as read from the window: not trimmed, not lower-cased
  Rect rect;
};

inline constexpr std::string_view kPoe1Title = "Path of Exile";
inline constexpr std::string_view kPoe2Title = "Path of Exile 2";

// "Path of Exile" for exactly "poe1", "Path of Exile 2" for any other text.
std::string game_display_name(std::string_view game);

// Trimmed of white space at both ends, ASCII letters lower-cased (nothing else is folded).
std::string normalise_title(std::string_view title);

// Whether a window title names the target: equal after normalising, or the target followed by
// " -", " :" or " (".
bool title_matches(std::string_view title, std::string_view target);

// The executable rule: an unreadable path is accepted; otherwise the last component (split on
// both slashes) must begin with "pathofexile" in ASCII case-insensitive form.
bool executable_looks_like_game(const std::optional<std::string>& path);

std::optional<WindowInfo> find_window_by_title(WindowSystem& ws, std::string_view title);
std::optional<WindowInfo> find_poe1_window(WindowSystem& ws);
std::optional<WindowInfo> find_poe2_window(WindowSystem& ws);
std::optional<WindowInfo> find_window_for_game(WindowSystem& ws, std::string_view game);

std::optional<std::string> window_exe_path(WindowSystem& ws, WindowHandle window);
bool is_window_alive(WindowSystem& ws, WindowHandle window);
bool focus_window(WindowSystem& ws, WindowHandle window);
WindowHandle foreground_window(WindowSystem& ws);
uint32_t window_process_id(WindowSystem& ws, WindowHandle window);

}  // namespace wm::overlay
