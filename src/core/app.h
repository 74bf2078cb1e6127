// The web-view shell as the host sees it: the application handle, its windows, managed
// states, plug-ins and the builder that assembles them. Nothing here names GTK or WebKit;
// the shell's GTK back end (shell/gtk/) implements these interfaces, and tests use a mock
// runtime. It sits in core because the dispatcher hands the application to every command.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "core/ipc.h"
#include "core/task_faults.h"

namespace wm::shell {

// Physical pixels, desktop coordinates.
struct Position {
  int32_t x = 0;
  int32_t y = 0;
};
struct Size {
  uint32_t width = 0;
  uint32_t height = 0;
};
struct Rect {
  Position position;
  Size size;
};

struct Monitor {
  std::string name;
  Rect rect;       // the full monitor
  Rect work_area;  // without panels and docks
  double scale_factor = 1.0;
};

// Operations on one native window. Main thread only. Every operation may fail with an error
// text; callers that act "best effort" ignore it.
template <class T>
struct Result {
  std::optional<T> value;
  std::string error;
  bool ok() const { return value.has_value(); }
  static Result success(T v) { return {std::move(v), {}}; }
  static Result failure(std::string e) { return {std::nullopt, std::move(e)}; }
};
using Status = Result<bool>;  // value true on success
inline Status ok_status() { return Status::success(true); }
inline Status error_status(std::string e) { return Status::failure(std::move(e)); }

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status close() = 0;  // a close request, as if the user closed it
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  virtual Status set_size(Size physical) = 0;          // outer size
  virtual Status set_position(Position physical) = 0;  // outer position
  virtual Status set_always_on_top(bool on) = 0;
  virtual Status set_ignore_cursor_events(bool ignore) = 0;
  virtual Result<Position> outer_position() = 0;
  virtual Result<Size> outer_size() = 0;
  virtual Result<Size> inner_size() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<Monitor> current_monitor() = 0;
  virtual Result<double> scale_factor() = 0;

  // Further operations of the window area; a back end without one answers this error.
  static std::string unsupported(const char* op) {
    return std::string("window operation ") + op + " is not supported";
  }
  virtual Status toggle_maximize() { return error_status(unsupported("toggle_maximize")); }
  virtual Status start_dragging() { return error_status(unsupported("start_dragging")); }
  virtual Status set_zoom(double factor) { return (void)factor, error_status(unsupported("set_zoom")); }
  virtual Result<Position> inner_position() {
    return Result<Position>::failure(unsupported("inner_position"));
  }
  virtual Result<bool> is_focused() { return Result<bool>::failure(unsupported("is_focused")); }
  virtual Result<bool> is_always_on_top() { return Result<bool>::failure(unsupported("is_always_on_top")); }
  virtual Result<bool> is_decorated() { return Result<bool>::failure(unsupported("is_decorated")); }
  virtual Result<bool> is_resizable() { return Result<bool>::failure(unsupported("is_resizable")); }
  virtual Result<std::string> title() { return Result<std::string>::failure(unsupported("title")); }

  // The system's own handle of the window (on Windows an HWND's value), for the few system
  // calls the shell does not make itself; none where the shell cannot give one.
  virtual std::optional<int64_t> native_handle() { return std::nullopt; }
};

// What a new window is made with. Sizes are logical pixels unless said otherwise.
struct WindowOptions {
  std::string label;
  std::string url = "/";  // path on the program's own origin
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height;
  std::optional<double> x, y;  // logical position; centred on the primary monitor when absent
  bool center = false;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool resizable = true;
  bool visible = true;
  bool focus = true;
};

enum class WindowEventKind { CloseRequested, Destroyed, Moved, Resized, Focused, Blurred, ScaleChanged };
struct WindowEvent {
  WindowEventKind kind;
  Position position{};  // Moved
  Size size{};          // Resized
  // Moved, Resized: the player moved or resized the shown window (through the window manager
  // or the resize edges), as against the window's own settling when it is first shown.
  bool by_player = false;
};

// One value of each registered type for the life of the process.
class ManagedStates {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.emplace(std::type_index(typeid(T)), value);
    (void)it;
    if (!inserted)
      throw std::logic_error(std::string("state for type '") + typeid(T).name() + "' is already managed");
    order_.emplace_back(typeid(T));
  }
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  // The registered types, first registered first.
  std::vector<std::type_index> registration_order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
  std::vector<std::type_index> order_;
};

struct Context;  // the application context (configuration, icon, assets, permissions): context.h

// The application handle given to handlers and commands.
class App {
 public:
  virtual ~App() = default;
  virtual ManagedStates& states() = 0;

  // Windows (main thread).
  virtual std::shared_ptr<Window> get_window(const std::string& label) = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() = 0;
  virtual Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;
  virtual Result<Monitor> primary_monitor() = 0;

  // Events to pages (any thread; queued for the main loop). Every window gets emit().
  virtual void emit(const std::string& event, const json& payload) = 0;
  virtual void emit_to(const std::string& label, const std::string& event, const json& payload) = 0;

  // Folders: the application configuration folder (<roaming>/<identifier>) and the data folder.
  virtual Result<std::filesystem::path> app_config_dir() = 0;
  virtual Result<std::filesystem::path> app_data_dir() = 0;

  // Threads. run_on_main queues work for the main loop; spawn runs on the worker pool;
  // spawn_blocking on the pool for blocking work.
  virtual void run_on_main(std::function<void()> work) = 0;
  virtual void spawn(std::function<void()> work) = 0;
  virtual void spawn_blocking(std::function<void()> work) = 0;

  // Ends the event loop; the process exits with the code.
  virtual void exit(int code) = 0;

  // Ends the event loop and starts the program again with the same arguments.
  virtual void restart() { exit(0); }
  // The context the shell was started with (none before run()).
  virtual std::shared_ptr<const Context> context() const { return nullptr; }
  // A script that runs at the start of every page of every window created afterwards.
  virtual void add_page_script(std::string source) { (void)source; }
  // Puts text on the system clipboard, replacing what it held. Main thread. An error text when
  // the clipboard cannot be written.
  virtual std::optional<std::string> set_clipboard_text(const std::string& text) {
    (void)text;
    return std::string("the clipboard is not available");
  }
  // One message of a page-side channel ({"__channel__": id} in a call's arguments), to the
  // window with the label. Any thread.
  virtual void send_channel(const std::string& label, uint64_t channel_id, const json& message) {
    (void)label, (void)channel_id, (void)message;
  }
  // Objects that pages hold by a numeric id; `plugin:resources|close` releases them. Any thread.
  // A shell that keeps none answers 0 and nullptr.
  virtual uint64_t add_resource(std::shared_ptr<void> resource) {
    (void)resource;
    return 0;
  }
  virtual std::shared_ptr<void> get_resource(uint64_t rid) {
    (void)rid;
    return nullptr;
  }
  // Reads the system clipboard as text and calls done on the main loop with the text, or with
  // an error when it is empty or holds no text. Main thread; done may run later.
  virtual void read_clipboard_text(std::function<void(Result<std::string>)> done) {
    done(Result<std::string>::failure("this shell has no clipboard"));
  }
};

// A shell plug-in. start() runs in registration order before the event loop, and before the
// display and the web context are opened (nothing of GTK may be used there); an error text
// stops start-up. handle() gets the shell ops of its area ("plugin:<area>|<op>") after the
// permission check, and returns false for ops it does not know.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual std::optional<std::string> start(App& app) = 0;
  virtual bool handle(App& app, Call& call) {
    (void)app, (void)call;
    return false;
  }
  // The page of window `label` starts loading a new document: channels its old page passed
  // are gone (the new page numbers its own from the start).
  virtual void page_loading(App& app, const std::string& label) { (void)app, (void)label; }
};

using SetupHandler = std::function<std::optional<std::string>(App&)>;  // error text on failure
using WindowEventHandler = std::function<void(App&, Window&, const WindowEvent&)>;
// Returns false when it does not know the command; then the shell answers "Command {} not found".
using CommandHandler = std::function<bool(App&, Call)>;

// What start-up assembles. A back end (GTK, or the mock runtime in tests) implements run().
class Builder {
 public:
  virtual ~Builder() = default;
  virtual void plugin(std::unique_ptr<Plugin> plugin) = 0;
  virtual ManagedStates& states() = 0;
  virtual void setup(SetupHandler handler) = 0;
  virtual void on_window_event(WindowEventHandler handler) = 0;
  virtual void on_command(CommandHandler handler) = 0;
  // Starts plug-ins in order, runs the loop, calls setup once when ready. Returns the exit
  // code requested through App::exit, or an error text when the shell could not start or run.
  virtual Result<int> run(std::shared_ptr<const Context> context) = 0;
  // The shell's name inside "error while running <name> application: ...".
  virtual std::string shell_name() const = 0;
};

// The platform's shell: the GTK back end on Linux (gtk/), a Win32 one later.
std::unique_ptr<Builder> make_builder();

}  // namespace wm::shell
