// Runs the real GTK shell inside a test: a fresh folder for HOME and the XDG folders, a small
// asset table served on the program's origin, host commands given as lambdas, and a deadline
// after which the loop ends with kTimedOut.
#pragma once

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/app.h"
#include "shell/app_config.h"
#include "shell/asset_table.h"
#include "shell/context.h"
#include "shell/permissions.h"

namespace wm::shell::testing {

inline constexpr int kTimedOut = 124;

class MapAssets : public AssetTable {
 public:
  std::map<std::string, AssetResponse> files;
  std::optional<AssetResponse> get(std::string_view path) const override {
    std::string p(path);
    if (auto q = p.find('?'); q != std::string::npos) p.resize(q);
    auto it = files.find(p);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> paths() const override {
    std::vector<std::string> out;
    for (const auto& [k, v] : files) out.push_back(k);
    return out;
  }
  void html(const std::string& path, const std::string& body) {
    files[path] = {200, "text/html", {body.begin(), body.end()}, {}};
  }
};

// A page that runs `script` once loaded; `call(cmd, args)` answers the parsed reply and
// `report(value)` sends a value to the test's "report" command.
inline std::string test_page(const std::string& script) {
  return R"(<!doctype html><html><head><meta charset="utf-8"></head><body><script>
const ipc = window.webkit.messageHandlers.ipc;
async function call(cmd, args) { return JSON.parse(await ipc.postMessage(JSON.stringify({cmd, args}))); }
async function raw(body) { return JSON.parse(await ipc.postMessage(body)); }
function report(value) { return call('report', {value}); }
(async () => {
)" + script +
         R"(
})().catch(e => report({exception: String(e)}));
</script></body></html>)";
}

// Tests that move the one pointer of the display, or need one window to stay active, take turns:
// held for the test's length, so that two of them running at once (ctest -j) never press into
// each other's windows. Every other shell test holds the lock shared while its windows are up,
// so that none of them maps a window (and takes the focus) in the middle of such a test.
class PointerLock {
 public:
  explicit PointerLock(int how = LOCK_EX) {
    const char* display = getenv("DISPLAY");
    const std::string path = "/tmp/wickmere-test-pointer-" + std::to_string(getuid()) + "-" +
                             std::string(display ? display : "none") + ".lock";
    if (how == LOCK_SH && held_exclusive()) return;  // this process has it already
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, how);
    exclusive_ = how == LOCK_EX;
    if (exclusive_) ++held_exclusive();
  }
  ~PointerLock() {
    if (exclusive_) --held_exclusive();
    if (fd_ >= 0) close(fd_);
  }
  PointerLock(const PointerLock&) = delete;
  PointerLock& operator=(const PointerLock&) = delete;

 private:
  static int& held_exclusive() {
    static int count = 0;
    return count;
  }
  int fd_ = -1;
  bool exclusive_ = false;
};

class ShellTest : public ::testing::Test {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/wickmere-gtk-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      auto dir = root_ / v;
      std::filesystem::create_directories(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      setenv(v, dir.c_str(), 1);
    }
    unsetenv("APPDATA");
    assets_ = std::make_shared<MapAssets>();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  using Command = std::function<Answer(App&, const Call&)>;

  // Runs the shell until something calls App::exit or the deadline passes.
  int run_shell(SetupHandler setup, std::map<std::string, Command> commands, int deadline_ms = 20000) {
    PointerLock shared(LOCK_SH);
    auto builder = make_builder();
    EXPECT_NE(builder, nullptr);
    if (!builder) return -1;
    for (auto& p : plugins_) builder->plugin(std::move(p));
    plugins_.clear();
    builder->setup([this, setup, deadline_ms](App& app) -> std::optional<std::string> {
      app_ = &app;
      deadline_ = g_timeout_add(
          deadline_ms,
          [](gpointer data) -> gboolean {
            auto* self = static_cast<ShellTest*>(data);
            self->deadline_ = 0;
            self->app_->exit(kTimedOut);
            return G_SOURCE_REMOVE;
          },
          this);
      return setup(app);
    });
    builder->on_window_event([this](App& app, Window& w, const WindowEvent& e) {
      window_events.emplace_back(w.label(), e.kind);
      if (on_event) on_event(app, w, e);
    });
    builder->on_command([this, commands](App& app, Call call) {
      if (call.name == "report") {
        reports.push_back({call.window_label, call.args.value("value", json(nullptr))});
        call.reply(Answer::success());
        if (on_report) on_report(app);
        return true;
      }
      auto it = commands.find(call.name);
      if (it == commands.end()) return dispatcher ? dispatcher(app, std::move(call)) : false;
      call.reply(it->second(app, call));
      return true;
    });
    auto context = std::make_shared<Context>();
    context->config = std::make_shared<const AppConfig>(make_app_config());
    context->permissions = std::make_shared<const PermissionTable>(make_permission_table());
    context->assets = assets_;
    auto result = builder->run(context);
    if (deadline_) g_source_remove(deadline_);
    deadline_ = 0;
    EXPECT_TRUE(result.ok()) << result.error;
    return result.ok() ? *result.value : -1;
  }

  struct Report {
    std::string window;
    json value;
  };
  std::vector<Report> reports;
  std::function<void(App&)> on_report;
  // Gets the calls that no command of run_shell's map takes (the program's own dispatcher, say).
  CommandHandler dispatcher;
  WindowEventHandler on_event;
  std::vector<std::pair<std::string, WindowEventKind>> window_events;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::shared_ptr<MapAssets> assets_;
  std::filesystem::path root_;
  App* app_ = nullptr;
  guint deadline_ = 0;
};

inline WindowOptions options(const std::string& label, const std::string& url = "/") {
  WindowOptions o;
  o.label = label;
  o.url = url;
  o.title = "Test " + label;
  o.width = 420;
  o.height = 300;
  return o;
}

// Ends the loop once `n` reports have arrived.
inline std::function<void(App&)> exit_after(size_t n, std::vector<ShellTest::Report>& reports, int code = 0) {
  return [n, &reports, code](App& app) {
    if (reports.size() >= n) app.exit(code);
  };
}

}  // namespace wm::shell::testing
