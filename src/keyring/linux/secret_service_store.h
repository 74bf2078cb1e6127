// The desktop's Secret Service (gnome-keyring, KWallet's bridge, ...) through libsecret: one
// schema whose items carry the attributes "service" and "user", the secret as the password.
//
// Calls are taken one at a time, and each ends at `limit` after it was made, the wait for its
// turn included: a keyring daemon that never answers costs a command that limit and no more.
#pragma once

#include <chrono>
#include <mutex>

#include "keyring/credential_store.h"

namespace wm::keyring {

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds limit = std::chrono::seconds(30));

  Outcome read(std::string_view service, std::string_view user) override;
  Outcome write(std::string_view service, std::string_view user, std::string_view secret) override;
  Outcome remove(std::string_view service, std::string_view user) override;

 private:
  std::chrono::milliseconds limit_;
  std::timed_mutex mutex_;
};

}  // namespace wm::keyring
