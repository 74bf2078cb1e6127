#include "keyring/credential_store.h"

namespace wm::keyring {

Outcome MemoryCredentialStore::read(std::string_view service, std::string_view user) {
  std::lock_guard lock(mutex_);
  if (failure_) return Outcome::failure(*failure_);
  auto it = entries_.find({std::string(service), std::string(user)});
  if (it == entries_.end()) return {};
  return Outcome{it->second, std::nullopt};
}

Outcome MemoryCredentialStore::write(std::string_view service, std::string_view user,
                                     std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (failure_) return Outcome::failure(*failure_);
  entries_[{std::string(service), std::string(user)}] = std::string(secret);
  return {};
}

Outcome MemoryCredentialStore::remove(std::string_view service, std::string_view user) {
  std::lock_guard lock(mutex_);
  if (failure_) return Outcome::failure(*failure_);
  entries_.erase({std::string(service), std::string(user)});
  return {};
}

void MemoryCredentialStore::fail_with(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

}  // namespace wm::keyring
