/*
 * Checks the in-memory credential store: values are kept per service and user, and an error set
 * with fail_with is answered by the calls until it is cleared.
 */
#include "keyring/credential_store.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryCredentialStore, ReadWriteRemove) {
  wm::keyring::MemoryCredentialStore store;
  auto absent = store.read("svc", "user");
  EXPECT_TRUE(absent.ok());
  // Absence is not an error: the result is ok and its value is empty.
  EXPECT_FALSE(absent.value);
  EXPECT_TRUE(store.remove("svc", "user").ok());  // absent: still a success
  ASSERT_TRUE(store.write("svc", "user", "one").ok());
  ASSERT_TRUE(store.write("svc", "user", "two").ok());
  EXPECT_EQ(store.read("svc", "user").value, "two");
  EXPECT_FALSE(store.read("svc", "other").value);
  ASSERT_TRUE(store.remove("svc", "user").ok());
  EXPECT_FALSE(store.read("svc", "user").value);
}

TEST(MemoryCredentialStore, AFailingStoreKeepsWhatItHeld) {
  wm::keyring::MemoryCredentialStore store;
  ASSERT_TRUE(store.write("svc", "user", "secret").ok());
  // From here on calls answer this text and must leave the stored entries alone.
  store.fail_with("the keyring is locked");
  EXPECT_EQ(store.read("svc", "user").error, "the keyring is locked");
  EXPECT_EQ(store.remove("svc", "user").error, "the keyring is locked");
  store.fail_with(std::nullopt);
  // The secret is still there, so the failed remove above deleted nothing.
  EXPECT_EQ(store.read("svc", "user").value, "secret");
}

}  // namespace
