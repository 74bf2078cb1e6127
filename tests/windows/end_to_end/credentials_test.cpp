// The site session's token through the account's own operations, kept in the system's credential
// store under the entry's names: stored, found by the system under its target name, loaded back
// and cleared.
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/session.h"
#include "end_to_end/end_to_end.h"
#include "keyring/platform_store.h"

namespace wm::end_to_end {
namespace {

// The secret the system holds under a generic target, read past our store.
std::optional<std::string> system_blob(const wchar_t* target) {
  PCREDENTIALW found = nullptr;
  if (!CredReadW(target, CRED_TYPE_GENERIC, 0, &found)) return std::nullopt;
  std::string blob(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize);
  CredFree(found);
  return blob;
}

TEST(EndToEndCredentials, TheSiteSessionIsStoredLoadedBackAndCleared) {
  account::PoeAccessCache access;
  account::AccountEnv env;
  env.store = &keyring::platform_credential_store();
  env.access = &access;
  const wchar_t* target = L"tallowmark-account/site-session";
  ASSERT_EQ(account::clear_session_token(env), std::nullopt) << "clearing what is not there succeeds";
  auto loaded = account::load_session_token(env);
  EXPECT_TRUE(loaded.ok()) << "no entry is no token, not an error";
  EXPECT_EQ(loaded.value, std::nullopt);

  ASSERT_EQ(account::store_session_token(env, "sess-первый"), std::nullopt);
  ASSERT_EQ(account::store_session_token(env, "sess-è-второй"), std::nullopt);
  EXPECT_EQ(system_blob(target), std::optional<std::string>("sess-è-второй")) << "one entry, the last token";
  loaded = account::load_session_token(env);
  ASSERT_TRUE(loaded.ok()) << *loaded.error;
  EXPECT_EQ(loaded.value, "sess-è-второй");

  ASSERT_EQ(account::clear_session_token(env), std::nullopt);
  EXPECT_EQ(system_blob(target), std::nullopt);
  EXPECT_EQ(account::load_session_token(env).value, std::nullopt);
  EXPECT_EQ(account::clear_session_token(env), std::nullopt);
}

}  // namespace
}  // namespace wm::end_to_end
