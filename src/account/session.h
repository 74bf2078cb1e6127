// The site session token in the credential store: service "tallowmark-account", user
// "site-session". It is the account module's only lasting state; nothing else keeps it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "account/site.h"
#include "keyring/credential_store.h"

namespace wm::account {

struct KeychainEntry {
  keyring::CredentialStore* store;
  std::string service;
  std::string user;
};
KeychainEntry keychain_entry(const AccountEnv& env);

// The token, nothing (value unset) when none is stored, or the store's text (error set).
keyring::Outcome load_session_token(const AccountEnv& env);
// Both empty POE_ACCESS as well: a game token belongs to the session it was fetched under.
// They answer the store's text, or nothing on success.
std::optional<std::string> store_session_token(const AccountEnv& env, std::string_view token);
std::optional<std::string> clear_session_token(const AccountEnv& env);

}  // namespace wm::account
