// The GTK back end's own types: the application, its windows and the functions they share.
// Everything here is main-thread only unless a comment says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/context.h"
#include "shell/gtk/thread_pool.h"
#include "shell/plugin_app.h"
#include "shell/plugin_event.h"
#include "shell/plugin_ipc.h"

namespace wm::shell::gtk {

class ShellApp;

class ShellWindow : public Window, public std::enable_shared_from_this<ShellWindow> {
 public:
  ShellWindow(ShellApp& app, const WindowOptions& options);
  ~ShellWindow() override;

  // Builds the native window and its web view; an error text when that fails.
  std::optional<std::string> build(const WindowOptions& options);

  std::string label() const override { return label_; }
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
  Status toggle_maximize() override;
  Status start_dragging() override;
  Status set_zoom(double factor) override;
  Result<Position> inner_position() override;
  Result<bool> is_focused() override;
  Result<bool> is_always_on_top() override;
  Result<bool> is_decorated() override;
  Result<bool> is_resizable() override;
  Result<std::string> title() override;

  // Host -> page: queued until the page's bridge is ready.
  void deliver(const json& message);
  void mark_ready();
  // A window event to the page (when it listens) and to the host's window-event handler.
  void window_event(const WindowEvent& event);
  // An event of this window for its own page only, when the page listens to it.
  void page_event(const std::string& name, const json& payload);

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  bool alive() const { return window_ != nullptr; }
  void load_start_page();
  void forget_native();           // destroys the native window
  void forget_native_pointers();  // the native window is gone
  void page_replaced();           // a new document was committed

  ShellApp& app() { return app_; }

  // Pointer state the drag support needs: the last press on the web view.
  struct Press {
    guint button = 0;
    gint root_x = 0, root_y = 0;
    guint32 time = 0;
    bool down = false;
  } press;

  // What the window last reported or was last asked for, in logical pixels: X11 applies moves
  // and resizes later, and callers expect to read back what they just set.
  GdkRectangle geometry{0, 0, 0, 0};
  bool ignore_cursor = false;
  bool minimized = false;
  bool focused = false;
  int scale = 1;
  int page_crashes = 0;
  std::string start_url;

 private:
  void send_now(const json& message);

  ShellApp& app_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  bool ready_ = false;
  std::deque<json> pending_;
  bool decorated_ = true, resizable_ = true, on_top_ = false;
};

class ShellApp : public App {
 public:
  ShellApp(ManagedStates& states, std::shared_ptr<const Context> context, std::vector<Plugin*> plugins,
           CommandHandler commands, WindowEventHandler window_events, bool automation);

  // Prepares the web context (scheme, data folders, automation). An error text on failure.
  std::optional<std::string> init();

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
  // Decoding the embedded files, on a pool of its own: a page load never waits behind a
  // long command.
  void spawn_asset(std::function<void()> work);
  void exit(int code) override;
  void restart() override;
  std::shared_ptr<const Context> context() const override { return context_; }
  void add_page_script(std::string source) override { page_scripts_.push_back(std::move(source)); }
  void send_channel(const std::string& label, uint64_t channel_id, const json& message) override;
  uint64_t add_resource(std::shared_ptr<void> resource) override {
    return resources_.add(std::move(resource));
  }
  std::shared_ptr<void> get_resource(uint64_t rid) override { return resources_.get(rid); }
  void read_clipboard_text(std::function<void(Result<std::string>)> done) override;  // clipboard.cpp
  std::optional<std::string> set_clipboard_text(const std::string& text) override;

  // One page message from a window's ipc handler.
  void on_page_message(ShellWindow& window, std::string body, Reply reply);
  // A link the page's window may not show: handed to the opener as if the page had asked, so the
  // caller's grants and the opener's scope apply.
  void open_externally(ShellWindow& window, const std::string& url);
  void on_window_destroyed(const std::string& label);
  void on_window_event(ShellWindow& window, const WindowEvent& event);

  WebKitWebContext* web_context() const { return web_context_; }
  void release_web_context();
  const std::vector<std::string>& page_scripts() const { return page_scripts_; }
  bool automation() const { return automation_; }
  EventHub& events() { return events_; }
  ResourceTable& resources() { return resources_; }

  // The loop's outcome.
  GMainLoop* loop = nullptr;
  int exit_code = 0;
  bool exit_requested = false;
  bool restart_requested = false;
  bool shutting_down = false;

 private:
  ManagedStates& states_;
  std::shared_ptr<const Context> context_;
  CallRouter router_;
  WindowEventHandler window_events_;
  bool automation_;
  WebKitWebContext* web_context_ = nullptr;
  std::map<std::string, std::shared_ptr<ShellWindow>> windows_;
  std::vector<std::string> page_scripts_;
  EventHub events_;
  ResourceTable resources_;
  ThreadPool* workers_;
  ThreadPool* blocking_;
  ThreadPool* assets_;
};

// The `wickmere` scheme on the web context: the embedded files, decoded off the main thread.
void register_asset_scheme(ShellApp& app, WebKitWebContext* context);
// Refuses navigation away from the own origin; outside links go to the opener.
void connect_navigation_policy(ShellWindow& window, WebKitWebView* view);
// WebDriver sessions get the main window's web view.
void enable_automation(ShellApp& app, WebKitWebContext* context);
// File drops on the web view become shell://drag-* events.
void connect_file_drops(ShellWindow& window, GtkWidget* view);
// Opens a URL with the system's default handler.
Status launch_default_handler(const std::string& url);

// SIGTERM, SIGINT and SIGHUP end the main loop with exit code 0, as closing the main window does.
// Called before any thread or child process is started.
void watch_quit_signals(ShellApp& app);
// In a child process before it runs another program: no signal blocked, every one at its
// default disposition.
void restore_signal_mask();
// After the windows are gone: lets the web engine's helper processes end (bounded), so that
// what the pages stored is on disk before the process ends or starts again.
void finish_web_engine(ShellApp& app);

// Work for the main loop from any thread; it runs from an idle source, never inline.
void post_to_main(std::function<void()> work);

// The X server's current time for a window, or GDK_CURRENT_TIME off X11.
guint32 x11_server_time(GdkWindow* window);

// Monitors in physical pixels.
std::vector<Monitor> list_monitors();
Monitor monitor_info(GdkMonitor* monitor);

}  // namespace wm::shell::gtk
