/*
 * Gathers addresses, time limits and names into one RemoteEnv, then runs two kinds of web fetch
 * from it and turns each outcome into an Answer. Both go through get(), which holds the whole body
 * in memory next to the transport result. The callers look at that result in a fixed order:
 * transport error first, then HTTP status, and only then the body. The list body must parse as
 * JSON, while the paste body is handed on as text. Nothing is kept between calls.
 */
#include "builds/remote.h"

#include <cstdlib>

#include "builds/unicode_space.h"
#include "core/outside_json.h"
#include "core/paths.h"
#include "net/http.h"
#include "net/user_agent.h"
#include "text/utf8.h"

#ifndef WICKMERE_MAKER_SITE_URL
#error "WICKMERE_MAKER_SITE_URL must come from the build"
#endif
#ifndef WICKMERE_BUILD_PASTE_URL
#error "WICKMERE_BUILD_PASTE_URL must come from the build"
#endif
#ifndef WICKMERE_BUILD_PASTE_NAME
#error "WICKMERE_BUILD_PASTE_NAME must come from the build"
#endif

namespace wm::builds {

namespace {

using shell::Answer;

// Drops every slash at the end, so "a//" becomes "a" and a path starting with "/" can be appended
// without doubling it. Text made only of slashes ends up empty.
std::string without_trailing_slash(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// An empty part is refused, which is what rejects "", "u//x" and "u/ann/".
bool id_part(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part)
    if (!id_char(c)) return false;
  return true;
}

// One GET with the commands' common rules: the product's User-Agent, a whole-request limit, the
// body capped while it streams, http or https only, redirects only to https.
struct Fetched {
  net::Result result;
  // Set by the first chunk, so that callers can word a transfer that broke midway differently from
  // one that never delivered a body.
  bool body_started = false;
  std::string body;
};

Fetched get(const std::string& url, const RemoteEnv& env, std::chrono::milliseconds timeout,
            net::Headers headers) {
  Fetched out;
  net::Request request;
  request.url = url;
  request.user_agent = env.user_agent;
  request.headers = std::move(headers);
  request.timeout = timeout;
  request.max_body = kMaxRemoteBody;
  request.allow_http = true;
  request.https_redirects_only = true;
  // The callback writes into the local result by reference, so the request has to finish before
  // get() returns.
  request.on_data = [&out](std::string_view chunk) {
    out.body_started = true;
    out.body.append(chunk);
    return true;
  };
  out.result = net::perform(request);
  return out;
}

}  // namespace

std::string builds_list_url(const char* cw_builds_url, std::string_view built_in) {
  if (cw_builds_url != nullptr) {
    // Built only after the null check, because a string_view must not be made from a null pointer.
    const std::string_view value(cw_builds_url);
    if (text::is_valid_utf8(value) && !trim_unicode_space(value).empty()) return std::string(value);
  }
  return std::string(built_in);
}

bool is_paste_build_id(std::string_view id) {
  if (id.starts_with("u/")) {
    // The search starts after "u/". For "u/ann/x1" it finds index 5, checks "ann" and leaves "x1"
    // for the last test. "u/ann" has no second slash and fails; "u/a/b/c" leaves "b/c", which
    // fails because a slash is not an id character.
    const size_t slash = id.find('/', 2);
    if (slash == std::string_view::npos || !id_part(id.substr(2, slash - 2))) return false;
    id.remove_prefix(slash + 1);
  }
  return id_part(id);
}

RemoteEnv remote_env() {
  RemoteEnv env;
  // Kept in a local so that the pointer taken from it stays valid during the call below, which
  // returns its own copy.
  const auto cw_builds_url = environment_utf8("CW_BUILDS_URL");
  env.list_url = builds_list_url(
      cw_builds_url ? cw_builds_url->c_str() : nullptr,
      without_trailing_slash(WICKMERE_MAKER_SITE_URL) + "/wp-content/uploads/wickmere/builds-v1");
  env.paste_base = WICKMERE_BUILD_PASTE_URL;
#ifdef WICKMERE_TEST_FAULTS
  // Test builds only: the end-to-end tests point the paste service at a loopback server.
  if (const char* url = std::getenv("WICKMERE_TEST_PASTE_URL");
      url && std::string_view(url).starts_with("http://127.0.0.1:"))
    env.paste_base = url;
#endif
  // Comes after the test override, so whichever address was chosen loses its trailing slash;
  // fetch_pobb_code adds its own.
  env.paste_base = without_trailing_slash(env.paste_base);
  env.paste_name = WICKMERE_BUILD_PASTE_NAME;
  env.user_agent = net::product_user_agent();
  return env;
}

Answer cw_builds_remote(const RemoteEnv& env) {
  auto fetched = get(env.list_url, env, env.list_timeout, {{"Accept", "application/json"}});
  if (const auto* error = std::get_if<net::Error>(&fetched.result)) {
    // Tested before body_started: a body that hits the cap while streaming has already begun and
    // would otherwise be reported as an interrupted read.
    if (error->kind == net::ErrorKind::TooLarge) return Answer::failure("File delle build troppo grande.");
    if (fetched.body_started) return Answer::failure("Lettura interrotta: " + error->message);
    return Answer::failure("Sito non raggiungibile: " + error->message);
  }
  const auto& response = std::get<net::Response>(fetched.result);
  if (!response.ok()) return Answer::failure("Sito HTTP " + std::to_string(response.status));
  auto parsed = parse_outside_ordered_json(fetched.body);
  if (!parsed) return Answer::failure("File delle build illeggibile: " + parsed.error);
  return Answer::success(std::move(*parsed.value));
}

Answer fetch_pobb_code(const RemoteEnv& env, std::string_view build_id) {
  // Must precede building the URL, since the id is inserted there unescaped. The allowed
  // characters cannot add a query, a fragment or a ".." step.
  if (!is_paste_build_id(build_id))
    return Answer::failure("Not a " + env.paste_name + " build id — paste the export code directly instead");
  const std::string url = env.paste_base + "/" + std::string(build_id) + "/raw";
  auto fetched = get(url, env, env.paste_timeout, {});
  if (const auto* error = std::get_if<net::Error>(&fetched.result)) {
    if (error->kind == net::ErrorKind::TooLarge)
      return Answer::failure(env.paste_name +
                             " sent more than 8 MiB — paste the export code directly instead");
    if (fetched.body_started) return Answer::failure(error->message);
    return Answer::failure("Network error fetching " + env.paste_name + ": " + error->message);
  }
  const auto& response = std::get<net::Response>(fetched.result);
  if (!response.ok())
    return Answer::failure(env.paste_name + " returned HTTP " + net::status_text(response.status) +
                           " — paste the export code directly instead");
  return Answer::success(text::utf8_lossy(fetched.body));
}

}  // namespace wm::builds
