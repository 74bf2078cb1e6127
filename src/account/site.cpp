#include "account/site.h"

#include <cstdlib>

#include "core/paths.h"
#include "keyring/platform_store.h"
#include "text/utf8.h"

namespace wm::account {

net::Request HttpClient::request(std::string method, std::string url) const {
  net::Request r;
  r.method = std::move(method);
  r.url = std::move(url);
  r.user_agent = user_agent;
  r.timeout = timeout;
  r.follow_redirects = false;
  r.allow_http = true;
  return r;
}

HttpClient http_client(const AccountEnv& env) { return HttpClient{"Tallowmark/1.0.12", env.timeout}; }

std::string site_base() {
  const auto value = environment_utf8("TALLOWMARK_SITE_URL");
  if (value && text::is_valid_utf8(*value)) return *value;
  return WICKMERE_ACCOUNT_SITE_URL;
}

std::string network_error(std::string_view host, const net::Error& error) {
  return "Network error contacting " + std::string(host) + ": " + error.message;
}

std::string decoding_error(std::string_view detail) {
  return "error decoding response body: " + std::string(detail);
}

std::string host_of(std::string_view url) {
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  if (!url.starts_with('[')) url = url.substr(0, url.find(':'));
  return std::string(url);
}

uint64_t unix_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

AccountEnv account_env() {
  AccountEnv env;
  env.store = &keyring::platform_credential_store();
  env.site_base = site_base();
  env.site_default = WICKMERE_ACCOUNT_SITE_URL;
  env.site_host = host_of(env.site_default);
  std::string game = WICKMERE_GAME_API_URL;
  env.game_host = host_of(game);
#ifdef WICKMERE_TEST_FAULTS
  // Test builds only: the end-to-end tests point the game interface at a loopback server.
  if (const char* url = std::getenv("WICKMERE_TEST_GAME_URL");
      url && std::string_view(url).starts_with("http://127.0.0.1:"))
    game = url;
#endif
  while (game.ends_with('/')) game.pop_back();
  env.game_base = std::move(game);
  env.access = &POE_ACCESS();
  env.now = unix_now;
  return env;
}

}  // namespace wm::account
