/*
 * Stands in for the desktop runtime without real windows: window calls change plain fields and are
 * logged, and emitted events are kept in a list. Work for the main thread goes into the app's
 * queue, which run_loop, pump or call empties on the thread that calls them, while spawned work
 * runs on two thread pools. The builder logs the order of its steps, starts the plugins, queues
 * the setup handler and then runs the loop until an exit code is set. The app's mutex_ guards the
 * queue, the window list, the emitted events and the exit code, and it is released before queued
 * work or a window event handler runs, so those may call back into the app.
 */
#include "shell/mock_runtime.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/folders.h"
#include "core/thread_name.h"

namespace wm::shell::mock {

// ---- ThreadPool

ThreadPool::ThreadPool(size_t threads, std::string name) {
  // With no threads, posted work would never run and wait_idle would wait for ever.
  if (threads == 0) threads = 1;
  for (size_t i = 0; i < threads; ++i)
    threads_.emplace_back([this, name] {
      name_this_thread(name);
      worker();
    });
}

ThreadPool::~ThreadPool() {
  {
    // Set under the lock, so that a worker that has just found nothing to do cannot miss the
    // wake-up before it sleeps. The joins then wait until the queue has been worked off.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void ThreadPool::wait_idle() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the last piece of work may already be taken out and still be
  // running.
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

size_t ThreadPool::busy() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_;
}

void ThreadPool::worker() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything queued has run
      work = std::move(queue_.front());
      queue_.pop_front();
      // Counted under the same lock that took the work out, so wait_idle and busy never see the
      // pool as idle in between.
      ++running_;
    }
    // An exception that left this function would end the process. Caught here, it goes to the
    // reporter if one is set, and running_ is still lowered below.
    try {
      work();
    } catch (...) {
      if (auto report = task_fault_reporter.load()) report(std::current_exception());
    }
    {
      std::lock_guard lock(mutex_);
      --running_;
      if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
  }
}

// ---- MockWindow

MockWindow::MockWindow(MockApp& app, WindowOptions options) : app_(app), options_(std::move(options)) {
  // create_window builds the window with the app's mutex held, so the monitors are read directly;
  // available_monitors would lock that mutex again. Options are in logical units and the fields in
  // physical pixels, cut to whole numbers: a width of 801 at scale 1.25 becomes 1001.
  const double scale = app_.options_.monitors.empty() ? 1.0 : app_.options_.monitors.front().scale_factor;
  size_ = {static_cast<uint32_t>(options_.width * scale), static_cast<uint32_t>(options_.height * scale)};
  position_ = {static_cast<int32_t>(options_.x.value_or(0) * scale),
               static_cast<int32_t>(options_.y.value_or(0) * scale)};
  visible_ = options_.visible;
  always_on_top_ = options_.always_on_top;
  focused_ = options_.visible && options_.focus;
}

// Every mocked call passes through here first. The call is logged even when it then fails, and a
// closed window fails before a planned failure is looked up. A planned failure is removed as it is
// used, so it hits one call only.
std::optional<std::string> MockWindow::record(const std::string& op) {
  std::lock_guard lock(mutex_);
  calls_.push_back(op);
  if (closed_) return "window " + options_.label + " is closed";
  auto it = failures_.find(op);
  if (it == failures_.end()) return std::nullopt;
  std::string error = std::move(it->second);
  failures_.erase(it);
  return error;
}

std::vector<std::string> MockWindow::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// The name must match the one the method records, such as "set_size" or "outer_position". Planning
// the same name twice before the call keeps only the later error.
void MockWindow::fail_next(std::string op, std::string error) {
  std::lock_guard lock(mutex_);
  failures_[std::move(op)] = std::move(error);
}

// Records first and runs BODY only when no error came back, so a failed call leaves the window's
// state as it was.
#define WM_MOCK_OP(NAME, BODY)                                           \
  if (auto error = record(NAME)) return error_status(std::move(*error)); \
  BODY;                                                                  \
  return ok_status()

Status MockWindow::show() { WM_MOCK_OP("show", visible_ = true); }
// The extra parentheses keep the comma from splitting the two assignments into separate macro
// arguments.
Status MockWindow::hide() { WM_MOCK_OP("hide", (visible_ = false, focused_ = false)); }
Status MockWindow::minimize() { WM_MOCK_OP("minimize", (minimized_ = true, focused_ = false)); }
Status MockWindow::unminimize() { WM_MOCK_OP("unminimize", minimized_ = false); }
Status MockWindow::set_focus() { WM_MOCK_OP("set_focus", focused_ = true); }
Status MockWindow::set_size(Size physical) { WM_MOCK_OP("set_size", size_ = physical); }
Status MockWindow::set_position(Position physical) { WM_MOCK_OP("set_position", position_ = physical); }
Status MockWindow::set_always_on_top(bool on) { WM_MOCK_OP("set_always_on_top", always_on_top_ = on); }
Status MockWindow::set_ignore_cursor_events(bool ignore) {
  WM_MOCK_OP("set_ignore_cursor_events", ignore_cursor_ = ignore);
}
#undef WM_MOCK_OP

Status MockWindow::close() {
  if (auto error = record("close")) return error_status(std::move(*error));
  // As from the user: the handler hears the request; then the window goes.
  app_.send_window_event(options_.label, {WindowEventKind::CloseRequested});
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    visible_ = false;
  }
  // Must come before remove_window: send_window_event looks the window up by label and drops the
  // event when it is not found. The handler gets a window whose recorded calls now fail as closed.
  app_.send_window_event(options_.label, {WindowEventKind::Destroyed});
  app_.remove_window(options_.label);
  return ok_status();
}

// The method's own name is the recorded one. record has let go of mutex_ by the time it is locked
// again here.
#define WM_MOCK_GET(TYPE, NAME, VALUE)                                               \
  Result<TYPE> MockWindow::NAME() {                                                  \
    if (auto error = record(#NAME)) return Result<TYPE>::failure(std::move(*error)); \
    std::lock_guard lock(mutex_);                                                    \
    return Result<TYPE>::success(VALUE);                                             \
  }
WM_MOCK_GET(Position, outer_position, position_)
WM_MOCK_GET(Size, outer_size, size_)
WM_MOCK_GET(Size, inner_size, size_)
WM_MOCK_GET(bool, is_visible, visible_)
WM_MOCK_GET(bool, is_minimized, minimized_)
WM_MOCK_GET(bool, is_maximized, maximized_)
#undef WM_MOCK_GET

Result<Monitor> MockWindow::current_monitor() {
  if (auto error = record("current_monitor")) return Result<Monitor>::failure(std::move(*error));
  auto monitors = app_.available_monitors();
  if (!monitors.ok() || monitors.value->empty()) return Result<Monitor>::failure("no monitor");
  Position p;
  {
    // The position is copied out under the window's lock, after available_monitors has released
    // the app's, so the two are not held together here.
    std::lock_guard lock(mutex_);
    p = position_;
  }
  for (const Monitor& m : *monitors.value) {
    const auto& r = m.rect;
    // The right and bottom edges are outside: on a monitor 1920 wide at x 0, x 1919 matches and x
    // 1920 belongs to the neighbour. A window whose corner is on no monitor gets the first one.
    if (p.x >= r.position.x && p.y >= r.position.y &&
        p.x < r.position.x + static_cast<int32_t>(r.size.width) &&
        p.y < r.position.y + static_cast<int32_t>(r.size.height))
      return Result<Monitor>::success(m);
  }
  return Result<Monitor>::success(monitors.value->front());
}

Result<double> MockWindow::scale_factor() {
  // Goes through current_monitor, so the log shows "current_monitor" and a failure must be planned
  // under that name.
  auto m = current_monitor();
  if (!m.ok()) return Result<double>::failure(m.error);
  return Result<double>::success(m.value->scale_factor);
}

// ---- MockApp

namespace {
Monitor default_monitor() {
  Monitor m;
  m.name = "mock-0";
  m.rect = {{0, 0}, {1920, 1080}};
  // The work area is 40 pixels shorter than the monitor, so code that mixes up the two gets a
  // different height.
  m.work_area = {{0, 0}, {1920, 1040}};
  return m;
}
}  // namespace

// The thread that builds the app is noted as its main thread. An empty monitor list gets the
// default one here, but set_monitors can empty it again later.
MockApp::MockApp(MockOptions options)
    : options_(std::move(options)),
      main_thread_(std::this_thread::get_id()),
      workers_(options_.worker_threads, "mock-worker"),
      blocking_(options_.blocking_threads, "mock-blocking") {
  if (options_.monitors.empty()) options_.monitors.push_back(default_monitor());
}

MockApp::~MockApp() {
  // Workers come first, so that blocking work they spawn is waited for too.
  workers_.wait_idle();
  blocking_.wait_idle();
}

std::shared_ptr<Window> MockApp::get_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  for (auto& w : windows_)
    if (w->label() == label) return w;
  return nullptr;
}

std::vector<std::shared_ptr<Window>> MockApp::windows() {
  std::lock_guard lock(mutex_);
  return {windows_.begin(), windows_.end()};
}

Result<std::shared_ptr<Window>> MockApp::create_window(const WindowOptions& options) {
  // Held from the label check to the insertion, so two threads cannot both create a window with
  // the same label.
  std::lock_guard lock(mutex_);
  for (auto& w : windows_)
    if (w->label() == options.label)
      return Result<std::shared_ptr<Window>>::failure("a window with label `" + options.label +
                                                      "` already exists");
  auto window = std::make_shared<MockWindow>(*this, options);
  windows_.push_back(window);
  return Result<std::shared_ptr<Window>>::success(window);
}

void MockApp::remove_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [&](const auto& w) { return w->label() == label; });
}

Result<std::vector<Monitor>> MockApp::available_monitors() {
  std::lock_guard lock(mutex_);
  return Result<std::vector<Monitor>>::success(options_.monitors);
}

Result<Monitor> MockApp::primary_monitor() {
  std::lock_guard lock(mutex_);
  if (options_.monitors.empty()) return Result<Monitor>::failure("no monitor");
  return Result<Monitor>::success(options_.monitors.front());
}

void MockApp::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  options_.monitors = std::move(monitors);
}

void MockApp::emit(const std::string& event, const json& payload) {
  std::lock_guard lock(mutex_);
  // An empty label marks an event sent without a target window. Both emit methods only record;
  // nothing is delivered.
  emitted_.push_back({"", event, payload});
}

void MockApp::emit_to(const std::string& label, const std::string& event, const json& payload) {
  std::lock_guard lock(mutex_);
  emitted_.push_back({label, event, payload});
}

std::vector<EmittedEvent> MockApp::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

Result<std::filesystem::path> MockApp::app_config_dir() {
  if (options_.config_dir) return Result<std::filesystem::path>::success(*options_.config_dir);
  if (auto dir = folders::app_config()) return Result<std::filesystem::path>::success(*dir);
  return Result<std::filesystem::path>::failure("no home folder to put the configuration folder in");
}

Result<std::filesystem::path> MockApp::app_data_dir() {
  if (options_.data_dir) return Result<std::filesystem::path>::success(*options_.data_dir);
  if (auto dir = folders::app_data()) return Result<std::filesystem::path>::success(*dir);
  return Result<std::filesystem::path>::failure("no home folder to put the data folder in");
}

void MockApp::run_on_main(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_all();
}

void MockApp::spawn(std::function<void()> work) { workers_.post(std::move(work)); }
void MockApp::spawn_blocking(std::function<void()> work) { blocking_.post(std::move(work)); }

void MockApp::exit(int code) {
  {
    std::lock_guard lock(mutex_);
    // The first code stays: exit(1) followed by exit(0) ends with 1.
    if (!exit_code_) exit_code_ = code;
  }
  wake_.notify_all();
}

std::optional<int> MockApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void MockApp::wait_pools_idle() {
  workers_.wait_idle();
  blocking_.wait_idle();
}

// Runs one piece of queued work and answers whether it did. Without wait it returns at once on an
// empty queue; with wait it returns false only once an exit code is set.
bool MockApp::run_one(bool wait, bool exit_when_idle) {
  std::function<void()> work;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Looked at before the exit code, so work already queued still runs after an exit.
      if (!queue_.empty()) break;
      if (!wait || exit_code_) return false;
      // mutex_ has been held since the queue was found empty, so a pool task blocked in
      // run_on_main at this moment still counts as busy and the loop does not end under it.
      if (exit_when_idle && workers_.busy() == 0 && blocking_.busy() == 0) {
        exit_code_ = 0;
        return false;
      }
      // Pools post no wake-up of their own when they go idle; look again now and then.
      wake_.wait_for(lock, std::chrono::milliseconds(exit_when_idle ? 5 : 100));
    }
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  // Runs unlocked, because the work may queue more work, open windows or call exit.
  work();
  return true;
}

void MockApp::pump() {
  // Also runs what the work itself queues, so work that keeps queuing itself again would never let
  // this return.
  while (run_one(false, false)) {
  }
}

int MockApp::run_loop(bool exit_when_idle) {
  for (;;) {
    if (auto code = exit_code()) {
      pump();  // work queued before the exit still runs, as in a real loop's last turn
      return *code;
    }
    run_one(true, exit_when_idle);
  }
}

// Names starting with "plugin:" are offered to the plugins in the order they were added, until one
// takes the call; they never reach the command handler. A call nobody takes is answered as not
// found.
void MockApp::invoke(Call call) {
  if (call.name.rfind("plugin:", 0) == 0) {
    for (auto& plugin : plugins_)
      if (plugin->handle(*this, call)) return;
  } else if (command_handler_) {
    // Name and reply are copied first, because the call is moved into the handler and both are
    // needed if it declines.
    const std::string name = call.name;
    Reply reply = call.reply;
    if (command_handler_(*this, std::move(call))) return;
    if (reply) reply(Answer::failure("Command " + name + " not found"));
    return;
  }
  if (call.reply) call.reply(Answer::failure("Command " + call.name + " not found"));
}

// Makes a call and runs the main queue on this thread until the answer arrives, so commands that
// reply through run_on_main do not hang. Each piece of work runs to its end before the 60-second
// limit is looked at again.
Answer MockApp::call(const std::string& name, json args, const std::string& window_label) {
  struct Slot {
    std::mutex mutex;
    std::optional<Answer> answer;
  };
  // Shared with the reply, so an answer that comes after the time limit still has somewhere to go.
  // Only the first answer is kept.
  auto slot = std::make_shared<Slot>();
  Call c;
  c.name = name;
  c.args = std::move(args);
  c.window_label = window_label;
  c.webview_label = window_label;
  c.reply = [this, slot](Answer a) {
    {
      std::lock_guard lock(slot->mutex);
      if (!slot->answer) slot->answer = std::move(a);
    }
    run_on_main([] {});  // wakes the pump below
  };
  invoke(std::move(c));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    {
      std::lock_guard lock(slot->mutex);
      if (slot->answer) return *slot->answer;
    }
    if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("no answer to " + name);
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !queue_.empty(); });
      if (queue_.empty()) continue;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void MockApp::send_window_event(const std::string& label, const WindowEvent& event) {
  if (!window_event_handler_) return;
  // get_window has released mutex_ when the handler runs, and the shared pointer keeps the window
  // alive even if the handler closes it.
  auto window = get_window(label);
  if (window) window_event_handler_(*this, *window, event);
}

// ---- MockBuilder

MockBuilder::MockBuilder(MockBuilderOptions options)
    : options_(std::move(options)), app_(std::make_shared<MockApp>(options_.app)) {}

// Each builder step calls this first, so states registered since the last step are logged ahead of
// it: two states and then a plugin give two "state:" lines and one "plugin:" line.
void MockBuilder::note_states() {
  const auto order = app_->states().registration_order();
  for (; states_noted_ < order.size(); ++states_noted_)
    log_.push_back(std::string("state:") + order[states_noted_].name());
}

void MockBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  note_states();
  log_.push_back("plugin:" + plugin->name());
  plugins_.push_back(std::move(plugin));
}

void MockBuilder::setup(SetupHandler handler) {
  note_states();
  log_.push_back("setup");
  setup_ = std::move(handler);
}

void MockBuilder::on_window_event(WindowEventHandler handler) {
  note_states();
  log_.push_back("window_event");
  app_->set_window_event_handler(std::move(handler));
}

void MockBuilder::on_command(CommandHandler handler) {
  note_states();
  log_.push_back("command");
  app_->set_command_handler(std::move(handler));
}

Result<int> MockBuilder::run(std::shared_ptr<const Context> context) {
  note_states();
  log_.push_back("run");
  context_ = std::move(context);
  // A planned start error comes back after "run" is logged but before any plugin is started.
  if (options_.start_error) return Result<int>::failure(*options_.start_error);
  for (auto& plugin : plugins_) {
    if (auto error = plugin->start(*app_))
      return Result<int>::failure("plugin " + plugin->name() + " failed to start: " + *error);
    // A plugin can receive calls only after its start has succeeded.
    app_->add_plugin(plugin);
  }
  std::optional<std::string> setup_error;
  // Capturing setup_error by reference works because run_loop empties the queue before it returns,
  // even if a plugin has already asked for an exit.
  app_->run_on_main([this, &setup_error] {
    if (setup_) setup_error = setup_(*app_);
    if (setup_error) {
      app_->exit(1);
      return;
    }
    if (options_.on_ready)
      options_.on_ready(*app_);
    else
      app_->exit(0);
  });
  const int code = app_->run_loop();
  // A setup error takes the place of the exit code, so the caller gets the text and not the 1.
  if (setup_error) return Result<int>::failure(*setup_error);
  return Result<int>::success(code);
}

}  // namespace wm::shell::mock
