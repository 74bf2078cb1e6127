// The credential store on Windows: generic credentials of the Credential Manager, one per
// service and user, named "<service>/<user>", the secret as its UTF-8 bytes.
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <mutex>
#include <string>

#include "core/windows/wide.h"
#include "keyring/platform_store.h"

namespace wm::keyring {

namespace {

std::wstring target_name(std::string_view service, std::string_view user) {
  std::string name(service);
  name += '/';
  name += user;
  return win::widen(name);
}

Outcome last_error_failure() { return Outcome::failure(win::error_text(GetLastError())); }

class CredentialManagerStore final : public CredentialStore {
 public:
  Outcome read(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mutex_);
    PCREDENTIALW found = nullptr;
    if (!CredReadW(target_name(service, user).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
      if (GetLastError() == ERROR_NOT_FOUND) return Outcome{};
      return last_error_failure();
    }
    Outcome outcome{
        std::string(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize),
        std::nullopt};
    SecureZeroMemory(found->CredentialBlob, found->CredentialBlobSize);
    CredFree(found);
    return outcome;
  }

  Outcome write(std::string_view service, std::string_view user, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE)
      return Outcome::failure("the secret is too large for the credential store (at most " +
                              std::to_string(CRED_MAX_CREDENTIAL_BLOB_SIZE) + " bytes)");
    std::wstring target = target_name(service, user);
    std::wstring user_name = win::widen(user);
    std::string blob(secret);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user_name.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const BOOL written = CredWriteW(&credential, 0);
    const DWORD error = GetLastError();
    SecureZeroMemory(blob.data(), blob.size());
    if (!written) return Outcome::failure(win::error_text(error));
    return Outcome{};
  }

  Outcome remove(std::string_view service, std::string_view user) override {
    std::lock_guard lock(mutex_);
    if (!CredDeleteW(target_name(service, user).c_str(), CRED_TYPE_GENERIC, 0)) {
      if (GetLastError() == ERROR_NOT_FOUND) return Outcome{};
      return last_error_failure();
    }
    return Outcome{};
  }

 private:
  std::mutex mutex_;
};

}  // namespace

CredentialStore& platform_credential_store() {
  // Never destroyed: callers on other threads may still use it while the process ends.
  static auto* store = new CredentialManagerStore();
  return *store;
}

}  // namespace wm::keyring
