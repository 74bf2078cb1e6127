// The site session's entry in the system's credential store, under the entry's own names:
// written, found by the system under its target name, read back and deleted.
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

TEST(EndToEndCredentials, TheSiteSessionIsWrittenReadBackAndDeleted) {
  auto& store = keyring::platform_credential_store();
  const std::string service = "tallowmark-account", user = "site-session";
  const wchar_t* target = L"tallowmark-account/site-session";
  ASSERT_TRUE(store.remove(service, user).ok());
  EXPECT_EQ(store.read(service, user).value, std::nullopt) << "no entry is no token, not an error";

  ASSERT_TRUE(store.write(service, user, "sess-первый").ok());
  ASSERT_TRUE(store.write(service, user, "sess-è-второй").ok());
  EXPECT_EQ(system_blob(target), std::optional<std::string>("sess-è-второй")) << "one entry, the last token";
  const auto read = store.read(service, user);
  ASSERT_TRUE(read.ok()) << *read.error;
  EXPECT_EQ(read.value, "sess-è-второй");

  ASSERT_TRUE(store.remove(service, user).ok());
  EXPECT_EQ(system_blob(target), std::nullopt);
  EXPECT_EQ(store.read(service, user).value, std::nullopt);
  EXPECT_TRUE(store.remove(service, user).ok()) << "deleting what is not there succeeds";
}

}  // namespace
}  // namespace wm::end_to_end
