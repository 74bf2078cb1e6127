// A desktop made of records, for the discovery rules and the commands over them.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "overlay/window_system.h"

namespace wm::testing {

// Tests fill this by position, so a new field belongs at the end, with a default.
struct FakeDesktopWindow {
  overlay::WindowHandle id = 0;
  std::optional<std::string> title;
  overlay::Rect rect{0, 0, 800, 600};
  uint32_t pid = 0;
  bool visible = true;
  bool rect_fails = false;  // closes between the listing and the rectangle
};

// Answers from public records that a test may change between calls. An unknown window gives false,
// 0 or an empty optional, as a closed one would.
class FakeWindowSystem : public overlay::WindowSystem {
 public:
  std::vector<FakeDesktopWindow> windows;               // topmost first
  // An entry holding nullopt reads the same as an absent one.
  std::map<uint32_t, std::optional<std::string>> exes;  // absent: unreadable
  std::map<uint32_t, bool> above;
  std::map<uint32_t, std::string> prefixes;
  overlay::WindowHandle active = 0;
  int above_queries = 0;
  int exe_queries = 0;

  // The pointer leads into the windows vector, so it must not be kept across a change to it. With
  // duplicate ids the first, topmost one wins.
  const FakeDesktopWindow* find(overlay::WindowHandle w) const {
    auto it =
        std::find_if(windows.begin(), windows.end(), [&](const FakeDesktopWindow& f) { return f.id == w; });
    return it == windows.end() ? nullptr : &*it;
  }

  // Hidden windows are listed too; skipping them is left to the rules under test.
  std::vector<overlay::WindowHandle> top_level_windows() override {
    std::vector<overlay::WindowHandle> out;
    for (const auto& w : windows) out.push_back(w.id);
    return out;
  }
  bool is_visible(overlay::WindowHandle w) override { return find(w) && find(w)->visible; }
  std::optional<std::string> title(overlay::WindowHandle w) override {
    return find(w) ? find(w)->title : std::nullopt;
  }
  std::optional<overlay::Rect> rect(overlay::WindowHandle w) override {
    const auto* f = find(w);
    if (!f || f->rect_fails) return std::nullopt;
    return f->rect;
  }
  uint32_t process_id(overlay::WindowHandle w) override { return find(w) ? find(w)->pid : 0; }
  std::optional<std::string> process_executable(uint32_t pid) override {
    // Counted before the lookup, so failed queries count as well.
    ++exe_queries;
    auto it = exes.find(pid);
    return it == exes.end() ? std::nullopt : it->second;
  }
  std::optional<bool> process_above_us(uint32_t pid) override {
    ++above_queries;
    auto it = above.find(pid);
    if (it == above.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> process_prefix(uint32_t pid) override {
    auto it = prefixes.find(pid);
    // The explicit optional is needed because nullopt and a plain string share no common type in a
    // conditional.
    return it == prefixes.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool is_window(overlay::WindowHandle w) override { return find(w) != nullptr; }
  bool focus(overlay::WindowHandle w) override {
    if (!find(w)) return false;
    // Only the active window changes. The order of the records stays, so focusing does not raise a
    // window to the top as a real manager may.
    active = w;
    return true;
  }
  overlay::WindowHandle foreground() override { return active; }
};

}  // namespace wm::testing
