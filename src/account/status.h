// What the stored site session is worth: whether the account site still knows it, whether a
// game account is connected to it, and the game token the site keeps for the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/site.h"
#include "shell/ipc.h"

namespace wm::account {

// The game token record as read: a key of another type counts as absent, and a boolean as
// true only when it is the JSON value true.
struct TokenRecord {
  bool linked = false;
  bool expired = false;
  std::optional<std::string> access_token, expires_at, uuid, name, user_agent;
};
TokenRecord read_token_record(const nlohmann::json& record);

struct TokenFetch {
  std::optional<nlohmann::json> record;  // when fetched
  std::string error;                     // otherwise
};
// GET /api/app/poe-token. Only a 2xx answer is a record: 401 is "app session rejected", any
// other status "{host} returned HTTP {status} fetching the game token"; neither body is read.
TokenFetch poe_token_raw(const AccountEnv& env, const HttpClient& client, std::string_view session_token);

shell::Answer account_status(const AccountEnv& env);
shell::Answer account_unlink(const AccountEnv& env);
shell::Answer account_poe_token(const AccountEnv& env);

}  // namespace wm::account
