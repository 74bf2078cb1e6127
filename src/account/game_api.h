// Authenticated GET requests to the game's account interface (leagues, stash tabs) with the
// access token the account site hands out. Every answer of the game interface, 4xx and 5xx
// included, is a result {status, body, retry_after}; only what stops the request is an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/site.h"
#include "shell/ipc.h"

namespace wm::account {

// The game base followed by one path segment each: everything outside RFC 3986's pchar is
// percent-encoded (the slash and the percent sign too). An empty, "." or ".." segment would
// name another resource than asked: "Invalid path segment: {}".
shell::Answer poe_url(const AccountEnv& env, const std::vector<std::string>& segments);

struct PoeAccess {
  std::string access_token;
  std::string user_agent;
};
struct PoeAccessResult {
  std::optional<PoeAccess> access;
  std::string error;
};
// The game token of the stored session: from POE_ACCESS while fresh and fetched under this
// session (unless forced), else from the account site.
PoeAccessResult poe_access(const AccountEnv& env, const HttpClient& client, bool force_refresh);

// "OAuth tallowmark/1.0.0 (contact: {site})", for a token record without a User-Agent.
std::string default_game_user_agent(const AccountEnv& env);

// The retry-after header as an unsigned decimal count of seconds ("+" allowed), else nothing.
std::optional<uint64_t> parse_retry_after(std::string_view value);

// The charset a Content-Type declares ("" when none).
std::string declared_charset(std::string_view content_type);
// The body as UTF-8 text, from the declared charset; UTF-8 when it declares none or one this
// system does not know, undecodable bytes replaced.
std::string decode_body(std::string_view body, std::string_view content_type);

// PoeApiResponse {status, body, retry_after} for the address.
shell::Answer poe_api_get(const AccountEnv& env, const std::string& url);

// The commands' requests: account/leagues, stash/{league}, and stash/{league}/{stashId} or
// stash/{league}/{parentId}/{stashId}.
shell::Answer addons_poe_leagues(const AccountEnv& env);
shell::Answer addons_poe_stash_list(const AccountEnv& env, const std::string& league);
shell::Answer addons_poe_stash_tab(const AccountEnv& env, const std::string& league,
                                   const std::string& stash_id, const std::optional<std::string>& parent_id);

}  // namespace wm::account
