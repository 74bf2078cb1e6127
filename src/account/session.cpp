#include "account/session.h"

namespace wm::account {

KeychainEntry keychain_entry(const AccountEnv& env) {
  return KeychainEntry{env.store, "tallowmark-account", "site-session"};
}

keyring::Outcome load_session_token(const AccountEnv& env) {
  const KeychainEntry entry = keychain_entry(env);
  return entry.store->read(entry.service, entry.user);
}

std::optional<std::string> store_session_token(const AccountEnv& env, std::string_view token) {
  const KeychainEntry entry = keychain_entry(env);
  keyring::Outcome outcome = entry.store->write(entry.service, entry.user, token);
  env.access->forget();
  return outcome.error;
}

std::optional<std::string> clear_session_token(const AccountEnv& env) {
  const KeychainEntry entry = keychain_entry(env);
  keyring::Outcome outcome = entry.store->remove(entry.service, entry.user);
  env.access->forget();
  return outcome.error;
}

}  // namespace wm::account
