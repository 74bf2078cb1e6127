#include "keyring/linux/secret_service_store.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <string>
#include <thread>

#include "core/crash_log.h"
#include "keyring/platform_store.h"

namespace wm::keyring {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema v{};
    v.name = "com.cinderwell.wickmere.Credential";
    v.flags = SECRET_SCHEMA_NONE;
    v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    v.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    v.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return v;
  }();
  return &s;
}

std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

std::string error_text(GError* error) {
  std::string text = error && error->message ? error->message : "the credential store failed";
  if (error) g_error_free(error);
  return text;
}

// Runs one libsecret call with a cancellable that a watchdog trips at the deadline.
Outcome with_deadline(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds limit,
                      const std::function<Outcome(GCancellable*)>& call) {
  GCancellable* cancellable = g_cancellable_new();
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread watchdog([&] {
    use_fault_signal_stack();
    std::unique_lock lock(mutex);
    if (!finished.wait_until(lock, deadline, [&] { return done; })) g_cancellable_cancel(cancellable);
  });
  Outcome outcome = call(cancellable);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  // A call that finished as the watchdog fired keeps its result; only a failure is the timeout.
  if (outcome.error && g_cancellable_is_cancelled(cancellable))
    outcome.error = "the credential store did not answer within " + limit_text(limit);
  g_object_unref(cancellable);
  return outcome;
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds limit) : limit_(limit) {}

Outcome SecretServiceStore::read(std::string_view service, std::string_view user) {
  const auto deadline = std::chrono::steady_clock::now() + limit_;
  std::unique_lock lock(mutex_, deadline);
  if (!lock) return Outcome::failure("the credential store did not answer within " + limit_text(limit_));
  const std::string s(service), u(user);
  return with_deadline(deadline, limit_, [&](GCancellable* cancellable) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), cancellable, &error, "service", s.c_str(), "user",
                                                u.c_str(), nullptr);
    if (error) {
      secret_password_free(secret);
      return Outcome::failure(error_text(error));
    }
    if (!secret) return Outcome{};
    Outcome found{std::string(secret), std::nullopt};
    secret_password_free(secret);
    return found;
  });
}

Outcome SecretServiceStore::write(std::string_view service, std::string_view user, std::string_view secret) {
  const auto deadline = std::chrono::steady_clock::now() + limit_;
  std::unique_lock lock(mutex_, deadline);
  if (!lock) return Outcome::failure("the credential store did not answer within " + limit_text(limit_));
  const std::string s(service), u(user), p(secret);
  const std::string label = "Wickmere: " + s + " (" + u + ")";
  return with_deadline(deadline, limit_, [&](GCancellable* cancellable) {
    GError* error = nullptr;
    secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), p.c_str(), cancellable,
                               &error, "service", s.c_str(), "user", u.c_str(), nullptr);
    if (error) return Outcome::failure(error_text(error));
    return Outcome{};
  });
}

Outcome SecretServiceStore::remove(std::string_view service, std::string_view user) {
  const auto deadline = std::chrono::steady_clock::now() + limit_;
  std::unique_lock lock(mutex_, deadline);
  if (!lock) return Outcome::failure("the credential store did not answer within " + limit_text(limit_));
  const std::string s(service), u(user);
  return with_deadline(deadline, limit_, [&](GCancellable* cancellable) {
    GError* error = nullptr;
    // FALSE without an error: nothing was stored, which is what removing asks for.
    secret_password_clear_sync(schema(), cancellable, &error, "service", s.c_str(), "user", u.c_str(),
                               nullptr);
    if (error) return Outcome::failure(error_text(error));
    return Outcome{};
  });
}

CredentialStore& platform_credential_store() {
  // Never destroyed: a command may still be in a call while the process exits.
  static auto* store = new SecretServiceStore;
  return *store;
}

}  // namespace wm::keyring
