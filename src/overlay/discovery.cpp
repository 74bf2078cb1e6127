/*
 * Finds the game's window by its title, then confirms it by visibility and by the name of its
 * executable. The title and path tests work on plain text, while all questions about live windows
 * go through the WindowSystem passed in. The small functions at the end put the check for handle
 * 0, meaning no window, in front of most of those calls.
 */
#include "overlay/discovery.h"

namespace wm::overlay {
namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Any name other than "poe1" gets the second title, the same fallback as in find_window_for_game.
std::string game_display_name(std::string_view game) {
  return std::string(game == "poe1" ? kPoe1Title : kPoe2Title);
}

// Blanks inside the title are kept as they are; only the ends are trimmed.
std::string normalise_title(std::string_view title) {
  // Unicode white space other than ASCII is left: the titles we look for are plain ASCII.
  while (!title.empty() && white(title.front())) title.remove_prefix(1);
  while (!title.empty() && white(title.back())) title.remove_suffix(1);
  std::string out(title);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool title_matches(std::string_view title, std::string_view target) {
  const std::string t = normalise_title(title);
  const std::string want = normalise_title(target);
  if (t == want) return true;
  // A longer title needs room for the two separator characters. For the target "abc", "ABC - x"
  // matches through " -", while "abc 2" leaves " 2" and is refused, which keeps a numbered sequel
  // apart.
  if (t.size() < want.size() + 2 || t.compare(0, want.size(), want) != 0) return false;
  const std::string_view sep = std::string_view(t).substr(want.size(), 2);
  return sep == " -" || sep == " :" || sep == " (";
}

bool executable_looks_like_game(const std::optional<std::string>& path) {
  // An unknown path is accepted, so a process whose executable cannot be read does not hide the
  // game; the title alone decides then.
  if (!path) return true;
  std::string_view name = *path;
  // Cuts at either kind of slash: "C:\Games\PathOfExile_x64.exe" leaves "PathOfExile_x64.exe",
  // which passes whatever its case.
  if (const auto cut = name.find_last_of("\\/"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
  constexpr std::string_view kPrefix = "pathofexile";
  if (name.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (ascii_lower(name[i]) != kPrefix[i]) return false;
  return true;
}

std::optional<WindowInfo> find_window_by_title(WindowSystem& ws, std::string_view title) {
  const std::string target(title);
  const std::vector<WindowHandle> windows = ws.top_level_windows();
  // The titles first, asked all at once: almost no window has the game's title, so the
  // visibility and the process are asked for matches only.
  std::vector<std::optional<std::string>> names = ws.titles(windows);
  // Names and windows are paired by index; the second bound covers an answer shorter than the
  // list.
  for (size_t i = 0; i < windows.size() && i < names.size(); ++i) {
    const WindowHandle w = windows[i];
    auto& name = names[i];
    if (!name || name->empty()) continue;
    if (!title_matches(*name, target)) continue;
    if (!ws.is_visible(w)) continue;
    // Refuses other programs whose window title happens to begin like the game's, such as a
    // browser showing a page about it.
    if (!executable_looks_like_game(window_exe_path(ws, w))) continue;
    auto rect = ws.rect(w);
    if (!rect) return std::nullopt;  // gone between the listing and now
    return WindowInfo{w, std::move(*name), *rect};
  }
  return std::nullopt;
}

std::optional<WindowInfo> find_poe1_window(WindowSystem& ws) { return find_window_by_title(ws, kPoe1Title); }
std::optional<WindowInfo> find_poe2_window(WindowSystem& ws) { return find_window_by_title(ws, kPoe2Title); }

std::optional<WindowInfo> find_window_for_game(WindowSystem& ws, std::string_view game) {
  return game == "poe1" ? find_poe1_window(ws) : find_poe2_window(ws);
}

std::optional<std::string> window_exe_path(WindowSystem& ws, WindowHandle window) {
  const uint32_t pid = ws.process_id(window);
  // Without a process id the path is unknown, which executable_looks_like_game lets pass.
  if (pid == 0) return std::nullopt;
  return ws.process_executable(pid);
}

bool is_window_alive(WindowSystem& ws, WindowHandle window) { return window != 0 && ws.is_window(window); }
bool focus_window(WindowSystem& ws, WindowHandle window) { return window != 0 && ws.focus(window); }
WindowHandle foreground_window(WindowSystem& ws) { return ws.foreground(); }
uint32_t window_process_id(WindowSystem& ws, WindowHandle window) {
  return window == 0 ? 0 : ws.process_id(window);
}

}  // namespace wm::overlay
