/*
 * Exercises the platform credential store on Windows with real entries: write, read, replace,
 * remove, and a refused write. The store outlives the tests and so do its entries, which is why
 * each test uses service names of its own and removes what it wrote.
 */
#include <gtest/gtest.h>

#include <string>

#include "keyring/platform_store.h"

namespace {

using wm::keyring::platform_credential_store;

TEST(CredentialManager, AnEntryIsWrittenReadBackReplacedAndRemoved) {
  auto& store = platform_credential_store();
  // Names and a secret outside ASCII survive the wide interface.
  const std::string service = "wickmere-test-Документы";
  const std::string user = "site-session";
  // Clears an entry that an interrupted earlier run may have left, and works as well when there is
  // none.
  ASSERT_TRUE(store.remove(service, user).ok());
  EXPECT_EQ(store.read(service, user).value, std::nullopt);

  ASSERT_TRUE(store.write(service, user, "jeton-é-Ω").ok());
  auto read = store.read(service, user);
  ASSERT_TRUE(read.ok()) << *read.error;
  EXPECT_EQ(read.value, "jeton-é-Ω");

  // Writing to an existing entry replaces its secret instead of failing.
  ASSERT_TRUE(store.write(service, user, "second").ok());
  EXPECT_EQ(store.read(service, user).value, "second");
  // Another user of the same service is another entry.
  EXPECT_EQ(store.read(service, "someone-else").value, std::nullopt);

  ASSERT_TRUE(store.remove(service, user).ok());
  read = store.read(service, user);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.value, std::nullopt);
  // Removing what is not there succeeds.
  EXPECT_TRUE(store.remove(service, user).ok());
}

TEST(CredentialManager, AnEmptySecretIsStoredAsEmpty) {
  auto& store = platform_credential_store();
  ASSERT_TRUE(store.write("wickmere-test-empty", "u", "").ok());
  // An absent entry would give an empty optional, which does not equal any text, so this also
  // proves that the entry exists.
  EXPECT_EQ(store.read("wickmere-test-empty", "u").value, "");
  EXPECT_TRUE(store.remove("wickmere-test-empty", "u").ok());
}

TEST(CredentialManager, ASecretTooLargeIsRefusedAndTheOldOneKept) {
  auto& store = platform_credential_store();
  ASSERT_TRUE(store.write("wickmere-test-large", "u", "kept").ok());
  // Windows limits a credential blob to 5 * 512 = 2560 bytes, so 3000 characters do not fit in any
  // encoding.
  const auto refused = store.write("wickmere-test-large", "u", std::string(3000, 'x'));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error->find("too large"), std::string::npos);
  // The refusal must come without touching the entry, so the earlier secret is still readable.
  EXPECT_EQ(store.read("wickmere-test-large", "u").value, "kept");
  EXPECT_TRUE(store.remove("wickmere-test-large", "u").ok());
}

}  // namespace
