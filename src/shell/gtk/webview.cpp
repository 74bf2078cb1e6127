// Building a window with its web view, and the two directions of the page channel: the `ipc`
// message handler (page -> host) and deliveries into the page's bridge (host -> page).
#include <cmath>

#include "shell/gtk/render_policy.h"
#include "shell/gtk/resize_edges.h"
#include "shell/gtk/shell.h"
#include "shell/permissions.h"

namespace wm::shell::gtk {

namespace {

// Pending deliveries of a page that never says it is ready are capped; the oldest go first.
constexpr size_t kMaxPending = 2048;

template <class T>
std::shared_ptr<T> main_thread_ref(T* object, void (*unref)(T*)) {
  // WebKit objects may only be released on the main thread, whichever thread drops the last copy.
  return std::shared_ptr<T>(object, [unref](T* p) { post_to_main([p, unref] { unref(p); }); });
}

void unref_gobject(JSCContext* c) { g_object_unref(c); }

gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  std::string body;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    body = text ? text : "";
    g_free(text);
  }
  auto native = main_thread_ref(webkit_script_message_reply_ref(reply), webkit_script_message_reply_unref);
  auto context = main_thread_ref(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), unref_gobject);
  Reply answer = once_reply(
      [native, context](Answer a) {
        std::string text = a.to_reply_text();
        auto send = [native, context, text = std::move(text)] {
          JSCValue* v = jsc_value_new_string(context.get(), text.c_str());
          webkit_script_message_reply_return_value(native.get(), v);
          g_object_unref(v);
        };
        // Replies may come from any thread; WebKit is only touched from the main loop. A command
        // answered on the main thread replies at once, without a turn of the loop.
        if (g_main_context_is_owner(g_main_context_default()))
          send();
        else
          post_to_main(std::move(send));
      },
      "the command ended without an answer");
  self->app().on_page_message(*self, std::move(body), std::move(answer));
  return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->window_event({WindowEventKind::CloseRequested});
  return FALSE;  // the close goes ahead; the host ends the program itself when it wants to
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  auto keep = self->shared_from_this();
  self->forget_native_pointers();
  self->app().on_window_destroyed(self->label());
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  const bool moved = x != self->geometry.x || y != self->geometry.y;
  const bool resized = event->width != self->geometry.width || event->height != self->geometry.height;
  self->geometry = {x, y, event->width, event->height};
  if (moved) {
    auto p = self->outer_position();
    self->window_event({WindowEventKind::Moved, *p.value, {}, self->mapped});
  }
  if (resized) {
    auto s = self->inner_size();
    self->window_event({WindowEventKind::Resized, {}, *s.value, self->mapped});
  }
  return FALSE;
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<ShellWindow*>(data)->mapped = true;
  return FALSE;
}

gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<ShellWindow*>(data)->mapped = false;
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  self->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<ShellWindow*>(data)->window_event({WindowEventKind::Focused});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<ShellWindow*>(data)->window_event({WindowEventKind::Blurred});
  return FALSE;
}

void on_scale(GObject* object, GParamSpec*, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(object));
  if (s == self->scale || s < 1) return;
  self->scale = s;
  self->window_event({WindowEventKind::ScaleChanged});
}

void on_realize(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (self->ignore_cursor) self->set_ignore_cursor_events(true);
  self->scale = std::max(1, gtk_widget_get_scale_factor(widget));
}

gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  if (event->type == GDK_BUTTON_PRESS) {
    self->press = {event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                   event->time, true};
  } else if (event->type == GDK_BUTTON_RELEASE) {
    self->press.down = false;
  }
  return FALSE;  // the page still gets every click
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<ShellWindow*>(data)->page_replaced();
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<ShellWindow*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed";
  // A page that keeps failing is left as it is rather than reloaded for ever.
  if (++self->page_crashes > 3) {
    g_printerr("wickmere: the page of window %s stopped again (%s)\n", self->label().c_str(), why);
    return;
  }
  g_printerr("wickmere: the page of window %s stopped (%s); loading it again\n", self->label().c_str(), why);
  webkit_web_view_reload(view);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// window.close() and the end of a WebDriver session close the window as its close button would.
void on_view_close(WebKitWebView*, gpointer data) { static_cast<ShellWindow*>(data)->close(); }

// The windows are an application, not a browser: the engine's menu (Back, Reload, ...) shows
// only where there is text to edit or copy, and then without its navigation entries.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
  if (!webkit_hit_test_result_context_is_editable(hit) && !webkit_hit_test_result_context_is_selection(hit))
    return TRUE;
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* i = items; i != nullptr; i = i->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  g_list_free(items);
  return webkit_context_menu_first(menu) == nullptr ? TRUE : FALSE;
}

}  // namespace

std::optional<std::string> ShellWindow::build(const WindowOptions& o) {
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GTK_WINDOW(w);
  scale = std::max(1, gtk_widget_get_scale_factor(w));
  decorated_ = o.decorations;
  resizable_ = o.resizable;
  on_top_ = o.always_on_top;

  const int width = std::max(1, static_cast<int>(std::lround(o.width)));
  const int height = std::max(1, static_cast<int>(std::lround(o.height)));
  gtk_window_set_title(window_, o.title.c_str());
  gtk_window_set_default_size(window_, width, height);
  if (o.min_width || o.min_height) {
    GdkGeometry hints{};
    hints.min_width = o.min_width ? static_cast<int>(std::lround(*o.min_width)) : 1;
    hints.min_height = o.min_height ? static_cast<int>(std::lround(*o.min_height)) : 1;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window_, o.decorations);
  gtk_window_set_resizable(window_, o.resizable);
  gtk_window_set_keep_above(window_, o.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, o.skip_taskbar);
  gtk_window_set_focus_on_map(window_, o.focus);
  if (o.transparent) {
    // Needs a compositor to show through; without one the background is black.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(w)))
      gtk_widget_set_visual(w, rgba);
    gtk_widget_set_app_paintable(w, TRUE);
  }

  content_ = webkit_user_content_manager_new();
  // Connected before the name is registered, so that no early message finds no handler.
  g_signal_connect(content_, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, "ipc", nullptr)) {
    gtk_widget_destroy(w);
    window_ = nullptr;
    return "cannot register the page channel of window " + label_;
  }
  for (const auto& source : app_.page_scripts()) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  // Under automation every window is controlled, so that a WebDriver session can switch to
  // widget windows too.
  const bool controlled = app_.automation();
  // Other windows' views are related to the main window's, so that they share its web process
  // instead of each costing one of their own.
  WebKitWebView* main_view = nullptr;
  if (label_ != "main")
    if (auto main = std::static_pointer_cast<ShellWindow>(app_.get_window("main")); main && main->alive())
      main_view = main->view();
  // The settings are fixed before the view exists: a related view shares its web process with
  // the main view, and a process whose views disagree on compositing (or are told to switch after
  // it started) ends. Related views take the main view's settings object itself.
  WebKitSettings* settings = main_view ? webkit_web_view_get_settings(main_view) : webkit_settings_new();
  if (!main_view) {
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    apply_acceleration_policy(settings);
  }
  view_ = WEBKIT_WEB_VIEW(main_view ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view,
                                                   "settings", settings, "user-content-manager", content_,
                                                   "is-controlled-by-automation", controlled, nullptr)
                                    : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(),
                                                   "settings", settings, "user-content-manager", content_,
                                                   "is-controlled-by-automation", controlled, nullptr));
  if (!main_view) g_object_unref(settings);
  if (o.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // Without a frame the window manager gives no borders to drag: the window has its own.
  if (!o.decorations && o.resizable)
    gtk_container_add(GTK_CONTAINER(w), wrap_with_resize_edges(window_, GTK_WIDGET(view_)));
  else
    gtk_container_add(GTK_CONTAINER(w), GTK_WIDGET(view_));

  int x = 0, y = 0;
  if (o.x && o.y && !o.center) {
    x = static_cast<int>(std::lround(*o.x));
    y = static_cast<int>(std::lround(*o.y));
  } else if (auto primary = app_.primary_monitor(); primary.ok()) {
    const Rect& wa = primary.value->work_area;
    const int s = std::max(1, static_cast<int>(primary.value->scale_factor));
    x = wa.position.x / s + (static_cast<int>(wa.size.width / s) - width) / 2;
    y = wa.position.y / s + (static_cast<int>(wa.size.height / s) - height) / 2;
  }
  gtk_window_move(window_, x, y);
  geometry = {x, y, width, height};

  g_signal_connect(w, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(w, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(w, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(w, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(w, "unmap-event", G_CALLBACK(on_unmap), this);
  g_signal_connect(w, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(w, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(w, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(w, "notify::scale-factor", G_CALLBACK(on_scale), this);
  g_signal_connect(w, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  connect_navigation_policy(*this, view_);
  connect_file_drops(*this, GTK_WIDGET(view_));

  std::string path = o.url.empty() ? "/" : o.url;
  if (path.front() != '/') path.insert(path.begin(), '/');
  start_url = std::string(kOwnOrigin) + path;
  // Under automation the WebDriver session makes the first navigation of the main window.
  if (!controlled || label_ != "main") load_start_page();

  if (o.visible) {
    gtk_widget_show_all(w);
    if (o.focus) gtk_widget_grab_focus(GTK_WIDGET(view_));
  } else
    gtk_widget_realize(w);
  return std::nullopt;
}

void ShellWindow::load_start_page() {
  if (view_) webkit_web_view_load_uri(view_, start_url.c_str());
}

void ShellWindow::forget_native_pointers() {
  window_ = nullptr;
  view_ = nullptr;
  pending_.clear();
  ready_ = false;
}

void ShellWindow::page_replaced() {
  // A new document is on its way: its bridge registers its own listeners and says again when it
  // is ready. Done when the load starts, since the new page may message before it is committed.
  ready_ = false;
  app_.page_loading(label_);
}

void ShellWindow::deliver(const json& message) {
  if (!view_) return;
  if (!ready_) {
    if (pending_.size() >= kMaxPending) pending_.pop_front();
    pending_.push_back(message);
    return;
  }
  send_now(message);
}

void ShellWindow::mark_ready() {
  ready_ = true;
  while (!pending_.empty() && view_) {
    json m = std::move(pending_.front());
    pending_.pop_front();
    send_now(m);
  }
}

void ShellWindow::send_now(const json& message) {
  // The message travels as an argument, never spliced into script text.
  const std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "message", g_variant_new_string(text.c_str()));
  webkit_web_view_call_async_javascript_function(
      view_, "window.__WICKMERE_BRIDGE__.deliver(JSON.parse(message));", -1, g_variant_builder_end(&args),
      nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        // A page without its bridge (navigating, or not ours) throws; nothing to do about it.
        GError* error = nullptr;
        if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                                result, &error))
          g_object_unref(v);
        g_clear_error(&error);
      },
      nullptr);
}

void ShellWindow::window_event(const WindowEvent& event) {
  std::string name;
  json payload = nullptr;
  switch (event.kind) {
    case WindowEventKind::Moved:
      name = "shell://moved";
      payload = {{"x", event.position.x}, {"y", event.position.y}};
      if (event.by_player) payload["byPlayer"] = true;
      break;
    case WindowEventKind::Resized:
      name = "shell://resized";
      payload = {{"width", event.size.width}, {"height", event.size.height}};
      if (event.by_player) payload["byPlayer"] = true;
      break;
    case WindowEventKind::Focused:
      name = "shell://focus";
      break;
    case WindowEventKind::Blurred:
      name = "shell://blur";
      break;
    case WindowEventKind::ScaleChanged:
      name = "shell://scale-change";
      payload = {{"scaleFactor", scale}};
      break;
    default:
      break;
  }
  if (!name.empty()) page_event(name, payload);
  app_.on_window_event(*this, event);
}

void ShellWindow::page_event(const std::string& name, const json& payload) {
  if (!app_.events().recipients(name, label_).empty()) deliver(event_message(name, payload, label_));
}

}  // namespace wm::shell::gtk
