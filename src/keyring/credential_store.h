// The desktop's credential store, where the program keeps its secrets (the site session token,
// the voice service's key). Each entry is named by a service and a user name.
//
// One interface with a back end per platform (linux/: the Secret Service) and an in-memory store
// for tests. No call throws; a failing store answers its own text, which never holds the secret.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wm::keyring {

// One store call's result.
struct Outcome {
  std::optional<std::string> value;  // read: the secret, or nullopt when nothing is stored
  std::optional<std::string> error;  // set when the store failed (its own text)

  bool ok() const { return !error.has_value(); }
  static Outcome failure(std::string text) { return Outcome{std::nullopt, std::move(text)}; }
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Outcome read(std::string_view service, std::string_view user) = 0;
  virtual Outcome write(std::string_view service, std::string_view user, std::string_view secret) = 0;
  // Removing an entry that does not exist succeeds.
  virtual Outcome remove(std::string_view service, std::string_view user) = 0;
};

// Keeps entries in memory. fail_with() makes every later call fail with that text (and leaves
// the entries as they are), until fail_with(std::nullopt).
class MemoryCredentialStore final : public CredentialStore {
 public:
  Outcome read(std::string_view service, std::string_view user) override;
  Outcome write(std::string_view service, std::string_view user, std::string_view secret) override;
  Outcome remove(std::string_view service, std::string_view user) override;

  void fail_with(std::optional<std::string> text);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::optional<std::string> failure_;
};

}  // namespace wm::keyring
