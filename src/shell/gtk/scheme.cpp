// The program's own origin: requests to wickmere://localhost/ answered from the embedded
// files, and the navigation rule that keeps every window on that origin.
#include <gio/gdesktopappinfo.h>
#include <libsoup/soup.h>

#include "core/linux/child_spawn.h"
#include "shell/asset_table.h"
#include "shell/gtk/allocator_policy.h"
#include "shell/gtk/shell.h"
#include "shell/permissions.h"

namespace wm::shell::gtk {

namespace {

// The defaults describe a refused request: when parsing fails, own_host stays false and on_request
// answers 404.
struct Lookup {
  std::string path;  // still percent-encoded: the asset table decodes
  bool own_host = false;
};

Lookup parse_request(const char* uri) {
  Lookup out;
  // The flag keeps the path's escapes, so "/a%2520b" arrives unchanged. Decoding here as well as
  // in the asset table would turn it into "/a b" instead of "/a%20b".
  GUri* parsed = g_uri_parse(uri, static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH), nullptr);
  if (!parsed) return out;
  const char* host = g_uri_get_host(parsed);
  out.own_host = host && g_strcmp0(host, "localhost") == 0;
  const char* path = g_uri_get_path(parsed);
  out.path = path && *path ? path : "/";
  g_uri_unref(parsed);
  return out;
}

// Answers one request, with a 404 when there is no response. It leaves the caller's reference on
// the request alone; on_request's worker path drops its own afterwards.
void finish(WebKitURISchemeRequest* request, std::optional<AssetResponse> response) {
  if (!response) {
    static const char kMissing[] = "Not found";
    // sizeof counts the closing zero byte, so one is taken off and the body is the 9 characters of
    // the text.
    response = AssetResponse{404, "text/plain", {kMissing, kMissing + sizeof kMissing - 1}, {}};
  }
  // The body moves to the heap because the stream may be read after this function returns. The
  // GBytes owns the vector from here and deletes it with its last reference, so the data isn't
  // copied.
  auto* body = new std::vector<uint8_t>(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* r =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(r, static_cast<guint>(response->status), nullptr);
  webkit_uri_scheme_response_set_content_type(r, response->mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The header set replaces the response's headers, so it carries the content type too, or a
  // page's fetch() would see none.
  soup_message_headers_set_content_type(headers, response->mime.c_str(), nullptr);
  for (const auto& [name, value] : response->headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(r, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, r);
  // These drop only this function's references; WebKit holds its own for as long as it is still
  // sending.
  g_object_unref(r);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<ShellApp*>(data);
  const Lookup lookup = parse_request(webkit_uri_scheme_request_get_uri(request));
  // The worker's lambda copies this shared pointer, so the table stays alive until the lookup is
  // done.
  auto context = app->context();
  std::shared_ptr<const AssetTable> assets = context ? context->assets : nullptr;
  if (!lookup.own_host || !assets) {
    finish(request, std::nullopt);
    return;
  }
  // Keeps the request alive past this callback, while the worker decodes. The matching unref
  // follows finish on the main loop, so each queued request must reach that step.
  g_object_ref(request);
  // Decoding a large file takes a while; the main loop keeps running meanwhile.
  app->spawn_asset([app, request, assets, path = lookup.path] {
    std::optional<AssetResponse> response;
    try {
      // An exception leaves response empty, so the page gets the 404 answer instead of a request
      // that never ends.
      response = assets->get(path);
    } catch (...) {
      if (auto report = task_fault_reporter.load()) report(std::current_exception());
    }
    // WebKit's objects belong to the main thread, so the worker hands the result back and touches
    // the request no further.
    app->run_on_main([request, response = std::move(response)]() mutable {
      finish(request, std::move(response));
      g_object_unref(request);
    });
  });
}

bool allowed_in_view(const std::string& uri) { return is_own_page(uri) || uri == "about:blank"; }

// Returning FALSE leaves other decisions, such as those about responses, to WebKit's default
// handling. TRUE means that the decision was already used or ignored here.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* window = static_cast<ShellWindow*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw ? raw : "";
  // The type is tested again because a new-window request is refused even for an own page: it
  // falls through to the ignore below, and no second view opens.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && allowed_in_view(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // A link the user followed goes to the system's browser, within the opener's scope.
  const bool followed =
      webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  // A clicked https link leaves the view where it is and goes to the opener, while a script's
  // redirect without a user gesture is just dropped. Own pages are left out, so a refused new
  // window on the own origin isn't sent to the opener either.
  if (followed && !is_own_page(uri)) window->app().open_externally(*window, uri);
  return TRUE;
}

}  // namespace

// Marking the scheme as secure lets its pages count as a secure context, and the CORS mark lets
// them be fetched under the CORS rules. The app is passed as a bare pointer with no destroy
// callback, so it must outlive the requests on this context.
void register_asset_scheme(ShellApp& app, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, "wickmere", on_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "wickmere");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "wickmere");
}

// The handler keeps a bare pointer to the window, so the window must outlive the view's
// decide-policy signals.
void connect_navigation_policy(ShellWindow& window, WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
}

namespace {

// The handler starts with the signals a program normally starts with, not the host's.
bool launch_with_plain_mask(const std::string& url, GError** error) {
  // Null when the text has no scheme. The handler is then null too, and the general launch call
  // below is tried and reports its own error.
  char* scheme = g_uri_parse_scheme(url.c_str());
  GAppInfo* handler = scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
  g_free(scheme);
  // Nor the web engine's allocator setting: the handler is the player's program, not ours.
  GAppLaunchContext* launch = g_app_launch_context_new();
  restore_inherited_environment(launch);
  bool ok = false;
  if (!handler || !G_IS_DESKTOP_APP_INFO(handler)) {
    ok = g_app_info_launch_default_for_uri(url.c_str(), launch, error);
  } else {
    // A one-item list on the stack, which saves an allocation; it must not be passed to
    // g_list_free. The cast is needed because a list node holds a non-const pointer.
    GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
    // This variant accepts a setup function that runs in the child before the handler's program
    // starts, so the signal reset doesn't touch this process.
    ok = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(handler), &uris, launch, G_SPAWN_SEARCH_PATH,
        [](gpointer) { reset_child_signals(); }, nullptr, nullptr, nullptr, error);
  }
  if (handler) g_object_unref(handler);
  g_object_unref(launch);
  return ok;
}

}  // namespace

// Turns the launch result into a Status, with a general text in case the launch failed without
// setting an error.
Status launch_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (!launch_with_plain_mask(url, &error)) {
    // The message is copied first, because clearing the error frees it.
    std::string text = error ? error->message : "no program opens this address";
    g_clear_error(&error);
    return error_status(text);
  }
  return ok_status();
}

}  // namespace wm::shell::gtk

namespace wm::shell {
// Hands the plugin the GTK launcher as a function, so the plugin itself needs no GIO calls to open
// an address.
std::unique_ptr<Plugin> make_opener_plugin(bool intercept_links) {
  return make_opener_plugin_with(intercept_links, gtk::launch_default_handler);
}
}  // namespace wm::shell
