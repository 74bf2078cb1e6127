// A bare GTK + WebKitGTK window, the baseline the program's own costs are measured against
// (memory, idle CPU, the page -> host -> page round trip). It holds nothing of the program:
// one window, one web view, optionally an `ipc` message handler with reply.
//
// Usage: bare_webview [--ipc] [--automation] [--views N] [--related] [--size WxH]
//                     [--program-render-policy] [FILE|URL]
//   FILE|URL      what the view loads (a path becomes a file:// address); about:blank if absent
//   --ipc         registers a script message handler with reply named `ipc` that answers every
//                 message with the text {"ok":null}, as the program's page channel does
//   --automation  lets WebKitWebDriver drive it (a session gets the first view)
//   --views N     opens N windows, each with its own web view loading the same page
//   --related     creates the second and later views related to the first, so they share its
//                 web process
//   --size WxH    window size in logical pixels (default 640x860)
//   --program-render-policy  draws as the program does on this machine (without compositing
//                 when there is no GPU); otherwise the engine's own default
// Web data (local storage, caches) goes under $XDG_DATA_HOME/bare-webview, as the program keeps
// its own under its data folder. It ends when any of its windows is closed, or on SIGTERM/SIGINT.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shell/gtk/render_policy.h"

namespace {

struct Options {
  bool ipc = false;
  bool automation = false;
  bool related = false;
  bool program_policy = false;
  int views = 1;
  int width = 640, height = 860;
  std::string target = "about:blank";
};

WebKitWebView* first_view = nullptr;

gboolean on_ipc(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":null}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return first_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bare-webview");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ipc") {
      o.ipc = true;
    } else if (a == "--automation") {
      o.automation = true;
    } else if (a == "--related") {
      o.related = true;
    } else if (a == "--program-render-policy") {
      o.program_policy = true;
    } else if (a == "--views" && i + 1 < argc) {
      o.views = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return false;
    } else if (!a.empty() && a[0] != '-') {
      GFile* file = g_file_new_for_commandline_arg(a.c_str());
      char* uri = g_file_get_uri(file);
      o.target = uri;
      g_free(uri);
      g_object_unref(file);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s [--ipc] [--automation] [--views N] [--related] [--size WxH] "
                 "[--program-render-policy] [FILE|URL]\n",
                 argv[0]);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "bare_webview: cannot open the display\n");
    return 1;
  }
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string base = xdg && *xdg ? xdg : std::string(g_get_home_dir()) + "/.local/share";
  const std::string data = base + "/bare-webview/data", cache = base + "/bare-webview/cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (o.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  for (int i = 0; i < o.views; ++i) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (o.ipc) {
      g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc), nullptr);
      webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
    }
    const bool related = o.related && first_view;
    // The policy is set before the view exists: a view told to change it later may start its
    // page again.
    WebKitSettings* settings = webkit_settings_new();
    if (o.program_policy) wm::shell::gtk::apply_acceleration_policy(settings);
    auto* view = WEBKIT_WEB_VIEW(
        related
            ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view, "user-content-manager", content,
                           "settings", settings, "is-controlled-by-automation", o.automation, nullptr)
            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                           "settings", settings, "is-controlled-by-automation", o.automation, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    if (!first_view) first_view = view;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare-webview");
    gtk_window_set_default_size(GTK_WINDOW(window), o.width, o.height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
    // Under automation the session makes the first view's first navigation.
    if (!(o.automation && view == first_view)) webkit_web_view_load_uri(view, o.target.c_str());
    gtk_widget_show_all(window);
  }
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  g_main_loop_run(loop);
  return 0;
}
