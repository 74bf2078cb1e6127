// A small in-memory App and Window for the shell's platform-free areas.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "shell/app_config.h"
#include "shell/context.h"
#include "shell/permissions.h"

namespace wm::shell::fake {

// Each command appends a name to `calls` and succeeds, while most queries answer from public
// fields that a test can set. Interface methods with no override here, such as the one for the
// title, fall back to the interface's own error, and tests rely on that.
class FakeWindow : public Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  Status show() override { return log("show"); }
  Status hide() override { return log("hide"); }
  // Closing is just recorded: FakeApp keeps the window in its map, so later lookups still find it.
  Status close() override { return log("close"); }
  Status minimize() override { return log("minimize"); }
  Status unminimize() override { return log("unminimize"); }
  Status set_focus() override { return log("set_focus"); }
  // Stored as well as logged, so a test can read the exact size left after scaling and clamping.
  Status set_size(Size s) override {
    size = s;
    return log("set_size");
  }
  Status set_position(Position p) override {
    position = p;
    return log("set_position");
  }
  Status set_always_on_top(bool on) override { return log(on ? "on_top" : "not_on_top"); }
  Status set_ignore_cursor_events(bool ignore) override {
    ignoring = ignore;
    return log("ignore_cursor");
  }
  Result<Position> outer_position() override { return Result<Position>::success(position); }
  Result<Size> outer_size() override { return Result<Size>::success(size); }
  Result<Size> inner_size() override { return Result<Size>::success(size); }
  Result<bool> is_visible() override { return Result<bool>::success(true); }
  Result<bool> is_minimized() override { return Result<bool>::success(false); }
  // A fixed failure, so that a test can check that a query's error reaches the caller unchanged.
  Result<bool> is_maximized() override { return Result<bool>::failure("cannot tell"); }
  Result<Monitor> current_monitor() override { return Result<Monitor>::success(monitor); }
  Result<double> scale_factor() override { return Result<double>::success(scale); }

  Status log(const char* what) {
    calls.push_back(what);
    return ok_status();
  }
  std::vector<std::string> calls;
  Size size{100, 100};
  Position position{0, 0};
  bool ignoring = false;
  // Separate from the scale inside `monitor`: setting this to 2.0 leaves the monitor's at 1.0.
  double scale = 1.0;
  // The work area is 40 less high than the full area (1040 against 1080), so mixing up the two
  // shows in a test.
  Monitor monitor{"m", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0};

 private:
  std::string label_;
};

// Holds windows by shared pointer, so a test can keep the one it got from add() and see what a
// handler did to the same object through get_window().
class FakeApp : public App {
 public:
  FakeApp() {
    // Filled in while still mutable, then kept as a pointer to const. The permissions come from
    // make_permission_table(), so a change to the grants there can change what the router tests
    // see.
    auto c = std::make_shared<Context>();
    c->config = std::make_shared<const AppConfig>(make_app_config());
    c->permissions = std::make_shared<const PermissionTable>(make_permission_table());
    context_ = c;
  }
  ManagedStates& states() override { return states_; }
  std::shared_ptr<Window> get_window(const std::string& label) override {
    // Looks up with find because operator[] would insert a null window for an unknown label, and
    // windows() would then hand it out.
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
  }
  std::vector<std::shared_ptr<Window>> windows() override {
    std::vector<std::shared_ptr<Window>> out;
    // The map is ordered by label, so the list is sorted whatever order the windows were added in.
    for (auto& [k, w] : windows_) out.push_back(w);
    return out;
  }
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& o) override {
    auto w = std::make_shared<FakeWindow>(o.label);
    // A label already in use is not an error: the new window takes its place in the map.
    windows_[o.label] = w;
    return Result<std::shared_ptr<Window>>::success(w);
  }
  Result<std::vector<Monitor>> available_monitors() override {
    return Result<std::vector<Monitor>>::success({FakeWindow("x").monitor});
  }
  Result<Monitor> primary_monitor() override { return Result<Monitor>::success(FakeWindow("x").monitor); }
  void emit(const std::string& event, const json& payload) override {
    // The "*" stands where emit_to puts a label, so a broadcast can be told from a targeted event.
    emitted.push_back({"*", event, payload});
  }
  void emit_to(const std::string& label, const std::string& event, const json& payload) override {
    emitted.push_back({label, event, payload});
  }
  Result<std::filesystem::path> app_config_dir() override {
    return Result<std::filesystem::path>::success("/c");
  }
  Result<std::filesystem::path> app_data_dir() override {
    return Result<std::filesystem::path>::success("/d");
  }
  // Work runs at once on the calling thread, here and in both spawn methods, so its effects are
  // visible when the call returns and tests need not wait.
  void run_on_main(std::function<void()> work) override { work(); }
  void spawn(std::function<void()> work) override { work(); }
  void spawn_blocking(std::function<void()> work) override { work(); }
  void exit(int code) override { exit_code = code; }
  void restart() override { restarted = true; }
  std::shared_ptr<const Context> context() const override { return context_; }
  void add_page_script(std::string s) override { scripts.push_back(std::move(s)); }

  std::shared_ptr<FakeWindow> add(const std::string& label) {
    auto w = std::make_shared<FakeWindow>(label);
    windows_[label] = w;
    return w;
  }

  struct Emitted {
    std::string to, event;
    json payload;
  };
  std::vector<Emitted> emitted;
  // Empty means that no exit was asked for, which a plain int could not tell from exit code 0.
  std::optional<int> exit_code;
  bool restarted = false;
  std::vector<std::string> scripts;

 private:
  ManagedStates states_;
  std::shared_ptr<const Context> context_;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
};

// A call whose answer lands in `answers`.
inline Call make_call(std::string name, json args, std::string window, std::vector<Answer>& answers) {
  Call c;
  c.name = std::move(name);
  c.args = std::move(args);
  c.window_label = window;
  c.webview_label = window;
  // Holds a reference, so the vector must outlive the Call and every copy of its reply.
  c.reply = [&answers](Answer a) { answers.push_back(std::move(a)); };
  return c;
}

}  // namespace wm::shell::fake
