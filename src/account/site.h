// What every account command shares: the account site's address, the account's HTTP client
// with its own identity, and the texts of its network and decoding failures.
//
// Commands take an AccountEnv so that tests can hand them a loopback site, an in-memory
// credential store, a clock and a shorter time limit; account_env() is the program's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "account/access_cache.h"
#include "keyring/credential_store.h"
#include "net/http.h"

namespace wm::account {

struct AccountEnv {
  keyring::CredentialStore* store = nullptr;
  std::string site_base;     // endpoints are this followed directly by their path
  std::string site_default;  // the built-in site address, named in the game's default User-Agent
  std::string site_host;     // the built-in site's host name, named in error texts
  std::string game_base;     // no trailing slash
  std::string game_host;
  std::chrono::milliseconds timeout{15000};  // the whole request, connecting to the last byte
  PoeAccessCache* access = nullptr;
  std::function<uint64_t()> now;  // Unix seconds
};

// The program's: the platform's credential store, TALLOWMARK_SITE_URL or the built-in site,
// the built-in game interface (in a test build WICKMERE_TEST_GAME_URL may point it at a
// loopback server), the system clock and POE_ACCESS.
AccountEnv account_env();

// TALLOWMARK_SITE_URL when set and valid UTF-8, unchanged (an empty value too); else the
// built-in address.
std::string site_base();

// The account client: one per command, "Tallowmark/1.0.12", the whole-request limit, http and
// https only, and no redirects, so the session and Bearer headers never go to another host.
struct HttpClient {
  std::string user_agent;
  std::chrono::milliseconds timeout;
  net::Request request(std::string method, std::string url) const;
};
HttpClient http_client(const AccountEnv& env);

// "Network error contacting {host}: {the client's message}".
std::string network_error(std::string_view host, const net::Error& error);
// The client's text for an answer that is not the JSON expected.
std::string decoding_error(std::string_view detail);

// The host of an absolute address ("https://a.b:8443/x" -> "a.b").
std::string host_of(std::string_view url);

// Unix seconds of the system clock; 0 before 1970.
uint64_t unix_now();

}  // namespace wm::account
