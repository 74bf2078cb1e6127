// The application and its builder: the main loop, the pools, folders, windows by label, event
// delivery to pages, and the order in which run() starts everything.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "core/crash_log.h"
#include "core/linux/child_spawn.h"
#include "shell/app_config.h"
#include "shell/display_backend.h"
#include "shell/executable.h"
#include "shell/gtk/allocator_policy.h"
#include "shell/gtk/shell.h"
#include "shell/plugin_path.h"
#include "shell/plugin_window.h"

namespace wm::shell::gtk {

// Queues work for the main loop from whichever thread calls. Sources of equal priority run in the
// order they were added, and restart() relies on that. The default priority puts them ahead of
// ordinary idle work, such as redraws.
void post_to_main(std::function<void()> work) {
  // Owned by the source from here on: its destroy notify deletes the function after the one run,
  // or when the source is dropped without running.
  auto* boxed = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* fn = static_cast<std::function<void()>*>(data);
        // An exception must not unwind through GLib's C frames, so it ends here and goes to the
        // reporter when one is set.
        try {
          (*fn)();
        } catch (...) {
          if (auto report = task_fault_reporter.load()) report(std::current_exception());
        }
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Stores a reference to the states and raw pointers to the plug-ins; both belong to the builder,
// which must outlive their use.
ShellApp::ShellApp(ManagedStates& states, std::shared_ptr<const Context> context,
                   std::vector<Plugin*> plugins, CommandHandler commands, WindowEventHandler window_events,
                   bool automation)
    : states_(states),
      context_(std::move(context)),
      router_(context_ ? context_->permissions : nullptr, std::move(commands)),
      window_events_(std::move(window_events)),
      automation_(automation),
      workers_(new ThreadPool("wm-worker", std::max(2u, std::thread::hardware_concurrency()))),
      blocking_(new ThreadPool("wm-blocking", 64)),
      assets_(new ThreadPool("wm-assets", 16)) {
  // The "app" handler keeps a plain pointer to the configuration. The fallback is static so that
  // the pointer stays valid, and a configuration from the context lives as long as context_ holds
  // it.
  static const AppConfig fallback_config = make_app_config();
  const AppConfig* config = context_ && context_->config ? context_->config.get() : &fallback_config;
  router_.add_area("app", [config](App&, Call& call) { return handle_app_op(*config, call); });
  // Event calls get the subscription table and a way to mark a window ready by label. A label
  // whose window is already gone is passed over.
  router_.add_area("event", [this](App& app, Call& call) {
    return handle_event_op(
        app, events_,
        [this](const std::string& label) {
          if (auto it = windows_.find(label); it != windows_.end()) it->second->mark_ready();
        },
        call);
  });
  router_.add_area("window", [](App& app, Call& call) { return handle_window_op(app, call); });
  router_.add_area("webview", [](App& app, Call& call) { return handle_webview_op(app, call); });
  router_.add_area("resources", [this](App&, Call& call) { return handle_resources_op(resources_, call); });
  router_.add_area("path", [](App& app, Call& call) { return handle_path_op(app, call); });
  for (const char* area : {"image", "menu", "tray"})
    router_.add_area(area, [](App&, Call& call) { return handle_unavailable_op(call); });
  for (Plugin* p : plugins) router_.add_plugin(p);
  plugins_ = std::move(plugins);
}

namespace {

// An empty HOME counts as unset; otherwise the paths built from it would be relative.
std::filesystem::path home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  return g_get_home_dir();
}

std::string identifier_of(const std::shared_ptr<const Context>& context) {
  return context && context->config ? context->config->identifier : make_app_config().identifier;
}

// Returns the error text, or nothing on success. A directory that already exists is a success too,
// so this can run at each start.
std::optional<std::string> ensure_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  return std::nullopt;
}

}  // namespace

// The first usable base wins: a non-empty APPDATA, then an absolute XDG_CONFIG_HOME, then
// ~/.config. With APPDATA unset, XDG_CONFIG_HOME=/cfg and the identifier "demo" the result is
// /cfg/demo. The folder is only named here, not created.
Result<std::filesystem::path> ShellApp::app_config_dir() {
  std::filesystem::path base;
  if (const char* a = std::getenv("APPDATA"); a && *a)
    base = a;
  else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && std::filesystem::path(x).is_absolute())
    base = x;
  else
    base = home_dir() / ".config";
  return Result<std::filesystem::path>::success(base / identifier_of(context_));
}

// APPDATA has no say here, so the data folder can lie in a different tree from the configuration
// folder.
Result<std::filesystem::path> ShellApp::app_data_dir() {
  std::filesystem::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && std::filesystem::path(x).is_absolute())
    base = x;
  else
    base = home_dir() / ".local" / "share";
  return Result<std::filesystem::path>::success(base / identifier_of(context_));
}

// A new document in the window must not receive what the previous one subscribed to, so the
// subscriptions go first and the plug-ins hear of the load afterwards.
void ShellApp::page_loading(const std::string& label) {
  events_.forget_window(label);
  for (Plugin* p : plugins_) p->page_loading(*this, label);
}

// Needs an open display, and must succeed before create_window(), which refuses to work without
// web_context_. Returns the reason for a failure, or nothing.
std::optional<std::string> ShellApp::init() {
  auto data = app_data_dir();
  if (!data.ok()) return data.error;
  const auto web_data = *data.value / "webdata";
  const auto web_cache = *data.value / "webcache";
  for (const auto& d : {web_data, web_cache})
    if (auto e = ensure_dir(d)) return e;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  // The web context holds its own reference to the manager, so the local one is given up.
  g_object_unref(manager);
  if (!web_context_) return "cannot create the web context";
  // The script engine installs its fault handlers once, when it first starts; starting it now
  // lets the crash hook go back in front of them before anything can fault there.
  g_object_unref(jsc_context_new());
  wm::reinstall_crash_hook();
  // Not a browser: no cache of pages navigated away from, and small memory caches.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(*this, web_context_);
  if (automation_) enable_automation(*this, web_context_);
  if (context_ && !context_->icon_png.empty()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    // The image is complete only once both the write and the close have succeeded. The loader owns
    // the pixbuf, which is why it is handed to GTK before the loader is released.
    if (loader &&
        gdk_pixbuf_loader_write(loader, context_->icon_png.data(), context_->icon_png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
    }
    // A broken icon leaves windows without one; start-up goes on.
    if (loader) g_object_unref(loader);
  }
  return std::nullopt;
}

// Can be called repeatedly. The null pointer left behind also makes create_window() refuse new
// windows from then on.
void ShellApp::release_web_context() {
  if (web_context_) g_object_unref(web_context_);
  web_context_ = nullptr;
}

// Returns null for an unknown label. No lock guards windows_, which is why the emit functions
// below look windows up only inside tasks posted to the main loop.
std::shared_ptr<Window> ShellApp::get_window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// The copied shared pointers keep the windows alive and the list valid even if windows_ changes
// while the caller walks through it.
std::vector<std::shared_ptr<Window>> ShellApp::windows() {
  std::vector<std::shared_ptr<Window>> out;
  for (auto& [label, w] : windows_) out.push_back(w);
  return out;
}

namespace {

// Accepts 1 to 128 bytes, ASCII only: a label with an accented letter is refused, because none of
// its UTF-8 bytes pass the test.
bool valid_label(const std::string& label) {
  if (label.empty() || label.size() > 128) return false;
  return std::all_of(label.begin(), label.end(), [](unsigned char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '_' || c == '/' || c == ':';
  });
}

}  // namespace

Result<std::shared_ptr<Window>> ShellApp::create_window(const WindowOptions& options) {
  using R = Result<std::shared_ptr<Window>>;
  if (!valid_label(options.label))
    return R::failure("window labels are made of letters, digits and `-`, `/`, `:`, `_`: `" + options.label +
                      "`");
  if (windows_.count(options.label))
    return R::failure("a window with the label `" + options.label + "` already exists");
  if (!web_context_) return R::failure("the shell is not running");
  auto window = std::make_shared<ShellWindow>(*this, options);
  // Entered before build(), so that a lookup by label made while the window is being built finds
  // it. A failed build takes the entry out again, which frees the label for another try.
  windows_[options.label] = window;
  if (auto error = window->build(options)) {
    windows_.erase(options.label);
    return R::failure(*error);
  }
  return R::success(window);
}

Result<std::vector<Monitor>> ShellApp::available_monitors() {
  auto list = list_monitors();
  if (list.empty()) return Result<std::vector<Monitor>>::failure("no monitor is connected");
  return Result<std::vector<Monitor>>::success(std::move(list));
}

Result<Monitor> ShellApp::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Result<Monitor>::failure("no display");
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  // Without a primary monitor set (bare X servers), the first one stands in.
  if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
  if (!m) return Result<Monitor>::failure("no monitor is connected");
  return Result<Monitor>::success(monitor_info(m));
}

// The arguments are copied into the task, so the caller may drop them at once. Recipients are
// worked out when the task runs, not when emit() is called: a page that subscribes in between
// still gets the event.
void ShellApp::emit(const std::string& event, const json& payload) {
  post_to_main([this, event, payload] {
    const json message = event_message(event, payload, std::nullopt);
    for (const auto& label : events_.recipients(event, std::nullopt))
      if (auto it = windows_.find(label); it != windows_.end()) it->second->deliver(message);
  });
}

void ShellApp::emit_to(const std::string& label, const std::string& event, const json& payload) {
  post_to_main([this, label, event, payload] {
    // An event aimed at one window is dropped when that window has no subscription to it.
    if (events_.recipients(event, label).empty()) return;
    if (auto it = windows_.find(label); it != windows_.end())
      it->second->deliver(event_message(event, payload, label));
  });
}

// Unlike emit_to(), this checks no subscription: the channel id alone addresses the message. If
// the window has closed by the time the task runs, the message is dropped.
void ShellApp::send_channel(const std::string& label, uint64_t channel_id, const json& message) {
  post_to_main([this, label, channel_id, message] {
    if (auto it = windows_.find(label); it != windows_.end())
      it->second->deliver(channel_message(channel_id, message));
  });
}

void ShellApp::run_on_main(std::function<void()> work) { post_to_main(std::move(work)); }
// Separate pools keep one kind of work from starving another: tasks that fill all 64 blocking
// threads still leave the workers and the asset threads free.
void ShellApp::spawn(std::function<void()> work) { workers_->post(std::move(work)); }
void ShellApp::spawn_blocking(std::function<void()> work) { blocking_->post(std::move(work)); }
void ShellApp::spawn_asset(std::function<void()> work) { assets_->post(std::move(work)); }

void ShellApp::exit(int code) {
  post_to_main([this, code] {
    if (exit_requested) return;  // the first request decides the code
    exit_requested = true;
    exit_code = code;
    // The loop is null before run() creates it and after run() has released it; the flag and the
    // code are recorded either way.
    if (loop) g_main_loop_quit(loop);
  });
}

// The flag is posted ahead of the exit, so it is set before the loop is told to stop and run()
// reads it.
void ShellApp::restart() {
  post_to_main([this] { restart_requested = true; });
  exit(0);
}

// Turns a page's message into a call. A malformed envelope is answered at once and never reaches
// the router.
void ShellApp::on_page_message(ShellWindow& window, std::string body, Reply reply) {
  auto envelope = parse_envelope(body);
  if (!envelope.ok()) {
    reply(Answer::failure(envelope.error));
    return;
  }
  Call call;
  call.name = std::move(envelope.value->cmd);
  call.args = std::move(envelope.value->args);
  call.bytes_payload = envelope.value->bytes_payload;
  // The labels come from the window that received the message, not from its body, so a page cannot
  // speak for another window.
  call.window_label = window.label();
  call.webview_label = window.label();
  call.reply = std::move(reply);
  // The address is read at the time of the call; a window without a view or an address is routed
  // with an empty one.
  const char* uri = window.view() ? webkit_web_view_get_uri(window.view()) : nullptr;
  router_.route(*this, std::move(call), uri ? uri : "");
}

std::optional<std::string> ShellApp::set_clipboard_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return std::string("the clipboard is not available");
  // GTK expects UTF-8 here, so other bytes are refused before the clipboard's present content is
  // replaced.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::string("the text is not valid UTF-8");
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  return std::nullopt;
}

// Builds the same call a page would make and sends it through the router with the page's address,
// so that opening a link is subject to the same routing as a command.
void ShellApp::open_externally(ShellWindow& window, const std::string& url) {
  Call call;
  call.name = "plugin:opener|open_url";
  call.args = {{"url", url}};
  call.window_label = window.label();
  call.webview_label = window.label();
  call.reply = [](Answer) {};  // a refused or failed launch leaves the page where it is
  const char* uri = window.view() ? webkit_web_view_get_uri(window.view()) : nullptr;
  router_.route(*this, std::move(call), uri ? uri : "");
}

// A second report for the same label finds no entry and does nothing, so Destroyed is sent once
// per window. The entry goes before the handler runs: the handler no longer sees the window in
// windows() and may reuse its label.
void ShellApp::on_window_destroyed(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  auto keep = it->second;  // outlives the erase: the handler below still gets the window
  windows_.erase(it);
  events_.forget_window(label);
  if (!shutting_down && window_events_) window_events_(*this, *keep, WindowEvent{WindowEventKind::Destroyed});
}

// Nothing is passed on once shutdown has begun, when run() is taking the windows apart.
void ShellApp::on_window_event(ShellWindow& window, const WindowEvent& event) {
  if (shutting_down || !window_events_) return;
  window_events_(*this, window, event);
}

namespace {

// Linux ends each argument with a NUL byte, so "wm\0--automation\0" gives "wm" and "--automation",
// and an empty argument is kept as an empty string. If the file cannot be read the list is empty.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

// Collects plug-ins and handlers until run() starts everything. It owns the plug-ins and states
// that ShellApp only refers to, so it has to stay alive while the application runs.
class GtkBuilder : public Builder {
 public:
  void plugin(std::unique_ptr<Plugin> plugin) override { plugins_.push_back(std::move(plugin)); }
  ManagedStates& states() override { return states_; }
  void setup(SetupHandler handler) override { setup_ = std::move(handler); }
  void on_window_event(WindowEventHandler handler) override { window_events_ = std::move(handler); }
  void on_command(CommandHandler handler) override { commands_ = std::move(handler); }
  std::string shell_name() const override { return "wickmere-shell"; }

  // Returns a failure when start-up stops before the loop, otherwise the code of the first exit
  // request. After a restart request it returns only if the new program could not be started.
  Result<int> run(std::shared_ptr<const Context> context) override {
    // Before the plug-ins start their threads: it changes this process's environment.
    apply_allocator_policy();
    const auto args = own_arguments();
    // The search skips the program's own name; the test for an empty list keeps the iterator from
    // moving past the end.
    const bool automation =
        std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--automation") != args.end();
    std::vector<Plugin*> plugins;
    for (auto& p : plugins_) plugins.push_back(p.get());
    // Kept for the life of the process: idle sources and pool tasks may still point at it.
    auto* app = new ShellApp(states_, std::move(context), plugins, commands_, window_events_, automation);
    watch_quit_signals(*app);
    // Plug-ins start before the display is opened: a second launch hands over and ends even
    // where it has no display of its own (a terminal without DISPLAY).
    for (auto& p : plugins_)
      if (auto error = p->start(*app)) return Result<int>::failure(p->name() + ": " + *error);
    // Unlike gtk_init, the checking form reports a missing display instead of ending the process.
    if (!gtk_init_check(nullptr, nullptr)) return Result<int>::failure("cannot open the display");
    block_quit_signals(*app);
    if (auto error = app->init()) return Result<int>::failure(*error);

    app->loop = g_main_loop_new(nullptr, FALSE);
    std::string setup_error;
    bool setup_failed = false;
    // Setup runs as a task inside the loop. It may hold references to locals of run(), which does
    // not return while the loop is running.
    post_to_main([&, app] {
      if (!setup_) return;
      std::optional<std::string> error;
      try {
        error = setup_(*app);
      } catch (const std::exception& e) {
        error = e.what();
      }
      if (error) {
        setup_failed = true;
        setup_error = *error;
        g_main_loop_quit(app->loop);
      }
    });
    // A quit sent to a loop that is not yet running has no effect, so an earlier exit request has
    // to be checked here or the loop would run on.
    if (!app->exit_requested) g_main_loop_run(app->loop);
    if (setup_failed) wm::fault("Failed to setup app: " + setup_error);  // raised outside GLib's frames

    // Set before the windows are taken apart, so that the handlers hear nothing of their
    // destruction.
    app->shutting_down = true;
    for (auto& w : app->windows()) static_cast<ShellWindow&>(*w).forget_native();
    finish_web_engine(*app);
    g_main_loop_unref(app->loop);
    // A late exit task tests this pointer, so it must not keep pointing at the released loop.
    app->loop = nullptr;
    if (app->restart_requested) restart_process(args);
    return Result<int>::success(app->exit_code);
  }

 private:
  static void restart_process(const std::vector<std::string>& args) {
    // Nothing of this process may reach the next one: an inherited instance lock or socket
    // would make it take itself for a second launch.
    if (DIR* fds = opendir("/proc/self/fd")) {
      while (dirent* e = readdir(fds)) {
        const int fd = std::atoi(e->d_name);
        // Marked rather than closed: the descriptors go only if exec succeeds. Standard input,
        // output and error stay open for the new program. The entries "." and ".." convert to 0
        // and are skipped as well, and the directory's own descriptor is left to closedir.
        if (fd > 2 && fd != dirfd(fds)) fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      closedir(fds);
    }
    // The pointers borrow from args, which must stay unchanged until execv; the array has to end
    // with a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The blocked quit signals and the ignored SIGPIPE would survive exec: the new program
    // starts as any program does.
    restore_signal_mask();
    // Otherwise the new process would take the engine's settings for the value it was started with
    // and hand them on to the player's programs.
    restore_inherited_environment();
    // Not /proc/self/exe: after an update that names the replaced file, not the new one.
    execv(running_executable().c_str(), argv.data());
    // execv only returns on failure; the program then ends as after a plain exit.
  }

  std::vector<std::unique_ptr<Plugin>> plugins_;
  ManagedStates states_;
  SetupHandler setup_;
  WindowEventHandler window_events_;
  CommandHandler commands_;
};

}  // namespace
}  // namespace wm::shell::gtk

namespace wm::shell {
std::unique_ptr<Builder> make_builder() {
  // Decided before GTK opens any display: see display_backend.h.
  const auto display = choose_display_backend(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                              std::getenv("GDK_BACKEND"));
  // GDK takes the list only before the display is opened. With "x11" as its sole entry there is no
  // falling back to Wayland.
  if (display.force_x11) gdk_set_allowed_backends("x11");
  if (display.notice) std::fprintf(stderr, "%s\n", display.notice->c_str());
  return std::make_unique<gtk::GtkBuilder>();
}
}  // namespace wm::shell
