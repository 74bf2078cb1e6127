// A small application and window that record what was asked of them, for the window set-up
// and widget placement tests. Window positions and sizes follow the calls, and the scale
// factor follows the monitor the window's top-left corner is on.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/app.h"

namespace wm::testing {

using namespace wm::shell;

inline Monitor make_monitor(int32_t x, int32_t y, uint32_t w, uint32_t h, Rect work, double scale = 1.0) {
  return Monitor{"m", Rect{{x, y}, {w, h}}, work, scale};
}
inline Monitor make_monitor(int32_t x, int32_t y, uint32_t w, uint32_t h, double scale = 1.0) {
  return make_monitor(x, y, w, h, Rect{{x, y}, {w, h}}, scale);
}

class FakeApp;

class FakeWindow : public Window {
 public:
  FakeWindow(FakeApp& app, WindowOptions options) : app_(app), options_(std::move(options)) {}

  std::string label() const override { return options_.label; }
  Status show() override { return op("show"); }
  Status hide() override { return op("hide"); }
  Status close() override { return op("close"); }
  Status minimize() override { return op("minimize"); }
  Status unminimize() override { return op("unminimize"); }
  Status set_focus() override { return op("set_focus"); }
  Status set_size(Size s) override {
    auto r = op("set_size " + std::to_string(s.width) + "x" + std::to_string(s.height));
    if (r.ok()) size = s;
    return r;
  }
  Status set_position(Position p) override {
    auto r = op("set_position " + std::to_string(p.x) + "," + std::to_string(p.y));
    if (r.ok()) position = p;
    return r;
  }
  Status set_always_on_top(bool on) override {
    return op(on ? "set_always_on_top true" : "set_always_on_top false");
  }
  Status set_ignore_cursor_events(bool on) override {
    return op(on ? "set_ignore_cursor_events true" : "set_ignore_cursor_events false");
  }
  Result<Position> outer_position() override { return read("outer_position", position); }
  Result<Size> outer_size() override { return read("outer_size", size); }
  Result<Size> inner_size() override { return read("inner_size", size); }
  Result<bool> is_visible() override { return read("is_visible", true); }
  Result<bool> is_minimized() override { return read("is_minimized", false); }
  Result<bool> is_maximized() override { return read("is_maximized", false); }
  Result<Monitor> current_monitor() override;
  Result<double> scale_factor() override;

  // Operations (by name, the part before any space) that fail.
  std::set<std::string> failing;
  std::vector<std::string> calls;
  // Only the calls that change the window.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind("set_", 0) == 0 || c == "show" || c == "unminimize" || c == "minimize") out.push_back(c);
    return out;
  }

  Position position{};
  Size size{};
  const WindowOptions& options() const { return options_; }

 private:
  Status op(const std::string& call) {
    calls.push_back(call);
    if (failing.count(call.substr(0, call.find(' ')))) return error_status("refused");
    return ok_status();
  }
  template <class T>
  Result<T> read(const std::string& name, T value) {
    calls.push_back(name);
    if (failing.count(name)) return Result<T>::failure("refused");
    return Result<T>::success(value);
  }

  FakeApp& app_;
  WindowOptions options_;
};

class FakeApp : public App {
 public:
  // The primary monitor comes first.
  std::vector<Monitor> monitors{make_monitor(0, 0, 1920, 1080, Rect{{0, 0}, {1920, 1040}})};
  bool monitors_fail = false;
  std::optional<std::string> create_error;
  std::map<std::string, std::shared_ptr<FakeWindow>> created;
  std::vector<std::pair<std::string, json>> emitted;
  std::optional<int> exit_code;
  int creations = 0;
  // Operations that fail on every window created from now on.
  std::set<std::string> new_windows_failing;

  ManagedStates& states() override { return states_; }
  std::shared_ptr<Window> get_window(const std::string& label) override {
    auto it = created.find(label);
    return it == created.end() ? nullptr : it->second;
  }
  std::shared_ptr<FakeWindow> window(const std::string& label) { return created.at(label); }
  std::vector<std::shared_ptr<Window>> windows() override {
    std::vector<std::shared_ptr<Window>> out;
    for (auto& [label, w] : created) out.push_back(w);
    return out;
  }
  // Creates the window the way a shell would: logical size times the primary's scale, centred
  // in the primary's work area.
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override {
    ++creations;
    if (create_error) return Result<std::shared_ptr<Window>>::failure(*create_error);
    auto w = std::make_shared<FakeWindow>(*this, options);
    w->failing = new_windows_failing;
    const auto& primary = monitors.front();
    w->size = {static_cast<uint32_t>(options.width * primary.scale_factor),
               static_cast<uint32_t>(options.height * primary.scale_factor)};
    const auto& wa = primary.work_area;
    w->position = {static_cast<int32_t>(wa.position.x + (int64_t{wa.size.width} - w->size.width) / 2),
                   static_cast<int32_t>(wa.position.y + (int64_t{wa.size.height} - w->size.height) / 2)};
    created[options.label] = w;
    return Result<std::shared_ptr<Window>>::success(w);
  }
  Result<std::vector<Monitor>> available_monitors() override {
    if (monitors_fail) return Result<std::vector<Monitor>>::failure("no monitors");
    return Result<std::vector<Monitor>>::success(monitors);
  }
  Result<Monitor> primary_monitor() override { return Result<Monitor>::success(monitors.front()); }
  void emit(const std::string& event, const json& payload) override { emitted.emplace_back(event, payload); }
  void emit_to(const std::string&, const std::string& event, const json& payload) override {
    emitted.emplace_back(event, payload);
  }
  Result<std::filesystem::path> app_config_dir() override {
    return Result<std::filesystem::path>::failure("not in tests");
  }
  Result<std::filesystem::path> app_data_dir() override {
    return Result<std::filesystem::path>::failure("not in tests");
  }
  // Work for the main thread runs at once: the tests are single-threaded.
  void run_on_main(std::function<void()> work) override { work(); }
  void spawn(std::function<void()> work) override { work(); }
  void spawn_blocking(std::function<void()> work) override { work(); }
  void exit(int code) override { exit_code = code; }

  // The monitor a window is on, as a shell reports it: the one that holds most of the window,
  // else the primary.
  const Monitor* monitor_of(Position p, Size s) const {
    const Monitor* best = monitors.empty() ? nullptr : &monitors.front();
    int64_t best_area = 0;
    for (const auto& m : monitors) {
      const auto& r = m.rect;
      const int64_t w = std::min<int64_t>(int64_t{p.x} + s.width, int64_t{r.position.x} + r.size.width) -
                        std::max<int64_t>(p.x, r.position.x);
      const int64_t h = std::min<int64_t>(int64_t{p.y} + s.height, int64_t{r.position.y} + r.size.height) -
                        std::max<int64_t>(p.y, r.position.y);
      if (w > 0 && h > 0 && w * h > best_area) {
        best_area = w * h;
        best = &m;
      }
    }
    return best;
  }

 private:
  ManagedStates states_;
};

inline Result<Monitor> FakeWindow::current_monitor() {
  calls.push_back("current_monitor");
  const Monitor* m = failing.count("current_monitor") ? nullptr : app_.monitor_of(position, size);
  if (!m) return Result<Monitor>::failure("no monitor");
  return Result<Monitor>::success(*m);
}

inline Result<double> FakeWindow::scale_factor() {
  calls.push_back("scale_factor");
  const Monitor* m = failing.count("scale_factor") ? nullptr : app_.monitor_of(position, size);
  if (!m) return Result<double>::failure("no monitor");
  return Result<double>::success(m->scale_factor);
}

}  // namespace wm::testing
