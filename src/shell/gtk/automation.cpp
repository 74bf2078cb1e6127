// WebDriver support, on only when the program was started with --automation.
#include "shell/app_config.h"
#include "shell/gtk/shell.h"

namespace wm::shell::gtk {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  auto main = std::static_pointer_cast<ShellWindow>(app->get_window("main"));
  // The session drives the program's own main window; it never gets a window of its own.
  return main && main->alive() ? main->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  auto context = app->context();
  SemVer v;
  std::string name = "Wickmere";
  if (context && context->config) {
    v = context->config->version;
    name = context->config->product_name;
  }
  webkit_application_info_set_name(info, name.c_str());
  webkit_application_info_set_version(info, v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), app);
}

}  // namespace

void enable_automation(ShellApp& app, WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
}

}  // namespace wm::shell::gtk
