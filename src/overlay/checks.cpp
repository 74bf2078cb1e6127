/*
 * Answers whether the game's process runs above this one and whether a configuration text asks for
 * exclusive full screen. The first asks the window system and keeps its answer in a cache shared
 * under a mutex; the second only scans the text it is given.
 */
#include "overlay/checks.h"

#include <mutex>
#include <optional>
#include <utility>

namespace wm::overlay {
namespace {

std::mutex CACHE_MUTEX;
// Holds one handle and its answer. A failed query is stored as false too, so it is not retried
// until another handle is asked about or the cache is reset.
std::optional<std::pair<WindowHandle, bool>> CACHE;

std::string_view trim(std::string_view s) {
  const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

// Only a is folded, so b must already be lower case.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

bool game_above_us(WindowSystem& ws, WindowHandle game_window) {
  // Held across the process query, as the answer must be computed once per handle.
  std::lock_guard lock(CACHE_MUTEX);
  if (CACHE && CACHE->first == game_window) return CACHE->second;
  bool result = false;
  if (const uint32_t pid = ws.process_id(game_window); pid != 0)
    result = ws.process_above_us(pid).value_or(false);
  CACHE = std::make_pair(game_window, result);
  return result;
}

void reset_game_above_us_cache() {
  std::lock_guard lock(CACHE_MUTEX);
  CACHE.reset();
}

bool ini_says_exclusive_fullscreen(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a line feed is still read: the view becomes empty and the loop ends
    // after it.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // The whole left part must match, so "borderless_windowed_fullscreen=true" does not count for
    // the key "fullscreen", while "fullscreen = TRUE" does.
    if (trim(line.substr(0, eq)) != key) continue;
    if (ascii_iequals(trim(line.substr(eq + 1)), "true")) return true;
  }
  return false;
}

bool config_says_exclusive_fullscreen(std::string_view text) {
  return ini_says_exclusive_fullscreen(text, "fullscreen") &&
         !ini_says_exclusive_fullscreen(text, "borderless_windowed_fullscreen");
}

}  // namespace wm::overlay
