// A shell without GTK, for unit tests: an App with a main-loop queue, real worker and blocking
// thread pools, in-memory windows and monitors, and a Builder that runs plug-ins, set-up and
// the loop the way the real shell does.
//
// Typical use:
//
//   wm::shell::mock::MockApp app({.config_dir = tmp / "config"});
//   app.set_command_handler([table](App& a, Call c) { return wm::dispatch(*table, a, std::move(c)); });
//   Answer a = app.call("store_get", {{"key", "K"}});   // pumps the main queue until answered
//
// The thread that constructs a MockApp is its main thread: run_on_main work runs there when
// the test pumps the queue (pump, call, run_loop). MockWindow keeps what was done to it and
// answers from that state; fail_next() makes one operation fail.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "core/ipc.h"

namespace wm::shell::mock {

// A fixed set of threads running posted work in order of posting. An exception that escapes a
// task goes to task_fault_reporter; the pool keeps running. The destructor finishes queued work.
class ThreadPool {
 public:
  ThreadPool(size_t threads, std::string name);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void post(std::function<void()> work);
  void wait_idle();  // until nothing is queued or running
  size_t busy() const;

 private:
  void worker();
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> queue_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

class MockApp;

class MockWindow : public Window {
 public:
  MockWindow(MockApp& app, WindowOptions options);

  std::string label() const override { return options_.label; }
  Status show() override;
  Status hide() override;
  Status close() override;
  Status minimize() override;
  Status unminimize() override;
  Status set_focus() override;
  Status set_size(Size physical) override;
  Status set_position(Position physical) override;
  Status set_always_on_top(bool on) override;
  Status set_ignore_cursor_events(bool ignore) override;
  Result<Position> outer_position() override;
  Result<Size> outer_size() override;
  Result<Size> inner_size() override;
  Result<bool> is_visible() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Result<Monitor> current_monitor() override;
  Result<double> scale_factor() override;

  // Test controls and records.
  const WindowOptions& options() const { return options_; }
  std::vector<std::string> calls() const;             // operation names in order, e.g. "set_focus"
  void fail_next(std::string op, std::string error);  // the next call of op fails with error
  void set_maximized(bool on) { maximized_ = on; }
  bool focused() const { return focused_; }
  bool always_on_top() const { return always_on_top_; }
  bool ignores_cursor() const { return ignore_cursor_; }
  bool closed() const { return closed_; }

 private:
  std::optional<std::string> record(const std::string& op);
  MockApp& app_;
  WindowOptions options_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::map<std::string, std::string> failures_;
  Position position_{};
  Size size_{};
  bool visible_ = true, minimized_ = false, maximized_ = false, focused_ = false;
  bool always_on_top_ = false, ignore_cursor_ = false, closed_ = false;
};

struct MockOptions {
  // Folders; when absent they are resolved from the environment like the real shell's.
  std::optional<std::filesystem::path> config_dir;
  std::optional<std::filesystem::path> data_dir;
  // Monitors; the first is the primary. Default: one 1920x1080 monitor at 0,0, scale 1,
  // work area without a 40-pixel panel at the bottom.
  std::vector<Monitor> monitors;
  size_t worker_threads = 4;
  size_t blocking_threads = 4;
};

struct EmittedEvent {
  std::string target;  // empty for emit() to every window
  std::string event;
  json payload;
};

class MockApp : public App {
 public:
  explicit MockApp(MockOptions options = {});
  ~MockApp() override;  // waits for both pools

  ManagedStates& states() override { return states_; }
  std::shared_ptr<Window> get_window(const std::string& label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override;
  Result<std::vector<Monitor>> available_monitors() override;
  Result<Monitor> primary_monitor() override;
  void emit(const std::string& event, const json& payload) override;
  void emit_to(const std::string& label, const std::string& event, const json& payload) override;
  Result<std::filesystem::path> app_config_dir() override;
  Result<std::filesystem::path> app_data_dir() override;
  void run_on_main(std::function<void()> work) override;
  void spawn(std::function<void()> work) override;
  void spawn_blocking(std::function<void()> work) override;
  void exit(int code) override;

  // Handlers, as a Builder would install them.
  void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
  void set_window_event_handler(WindowEventHandler handler) { window_event_handler_ = std::move(handler); }
  void add_plugin(std::shared_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

  // Delivers a call as the shell does: "plugin:" ops to the plug-ins, everything else to the
  // command handler; a call nobody takes is answered "Command {} not found". Main thread.
  void invoke(Call call);
  // invoke, then pumps the main queue until the call is answered; returns the first answer.
  // Throws std::runtime_error if nothing answers within a generous safety limit.
  Answer call(const std::string& name, json args = json::object(), const std::string& window_label = "main");

  // Main loop. pump() runs queued work until the queue is empty; run_loop() waits for work
  // and runs it until exit() is called, then returns the code. With exit_when_idle, run_loop
  // also returns 0 once the queue is empty and both pools are idle.
  void pump();
  int run_loop(bool exit_when_idle = false);
  std::optional<int> exit_code() const;
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  void wait_pools_idle();

  // Window events, delivered to the window-event handler on the calling (main) thread.
  void send_window_event(const std::string& label, const WindowEvent& event);
  void set_monitors(std::vector<Monitor> monitors);
  std::vector<EmittedEvent> emitted() const;

 private:
  friend class MockWindow;
  void remove_window(const std::string& label);
  bool run_one(bool wait, bool exit_when_idle);

  MockOptions options_;
  std::thread::id main_thread_;
  ManagedStates states_;
  CommandHandler command_handler_;
  WindowEventHandler window_event_handler_;
  std::vector<std::shared_ptr<Plugin>> plugins_;

  mutable std::mutex mutex_;  // queue, windows, monitors, events, exit code
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::shared_ptr<MockWindow>> windows_;
  std::vector<EmittedEvent> emitted_;
  std::optional<int> exit_code_;

  ThreadPool workers_;
  ThreadPool blocking_;
};

struct MockBuilderOptions {
  MockOptions app;
  // When set, run() fails with this text before any plug-in starts (the loop cannot be made).
  std::optional<std::string> start_error;
  // Runs on the main thread after set-up; the default asks for exit(0).
  std::function<void(MockApp&)> on_ready;
  std::string shell_name = "mock";
};

// Keeps an ordered log of what start-up registered: "plugin:<name>", "state:<mangled type>",
// "setup", "window_event", "command", "run". run() starts the plug-ins in order (the first
// error ends it: "plugin <name> failed to start: <error>"), calls set-up once on the main
// loop (its error ends it the same way), then on_ready, then runs the loop until exit.
class MockBuilder : public Builder {
 public:
  explicit MockBuilder(MockBuilderOptions options = {});
  void plugin(std::unique_ptr<Plugin> plugin) override;
  ManagedStates& states() override { return app_->states(); }
  void setup(SetupHandler handler) override;
  void on_window_event(WindowEventHandler handler) override;
  void on_command(CommandHandler handler) override;
  Result<int> run(std::shared_ptr<const Context> context) override;
  std::string shell_name() const override { return options_.shell_name; }

  const std::vector<std::string>& log() const { return log_; }
  MockApp& app() { return *app_; }
  std::shared_ptr<MockApp> shared_app() { return app_; }
  std::shared_ptr<const Context> context() const { return context_; }

 private:
  void note_states();
  MockBuilderOptions options_;
  std::shared_ptr<MockApp> app_;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  SetupHandler setup_;
  std::vector<std::string> log_;
  size_t states_noted_ = 0;
  std::shared_ptr<const Context> context_;
};

}  // namespace wm::shell::mock
