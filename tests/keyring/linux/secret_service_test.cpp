// The Secret Service back end against real daemons. Each suite needs the session bus of its
// scenario, which on_session_bus.sh sets up: CTest runs one suite per scenario.
#include "keyring/linux/secret_service_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>

namespace {

using namespace std::chrono_literals;
using wm::keyring::SecretServiceStore;

// What another client of the keyring finds under the attributes, or nothing.
std::optional<std::string> secret_tool_lookup(const std::string& service, const std::string& user) {
  const std::string command = "secret-tool lookup service " + service + " user " + user + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

TEST(SecretServiceKeyring, KeepsEachEntryUnderItsServiceAndUser) {
  SecretServiceStore store;
  const struct {
    const char* service;
    const char* user;
  } account{"tallowmark-account", "site-session"}, voice{"tallowmark-elevenlabs", "api-key"};

  for (const auto& e : {account, voice}) {
    const auto absent = store.read(e.service, e.user);
    EXPECT_TRUE(absent.ok()) << *absent.error;
    EXPECT_FALSE(absent.value);
    EXPECT_TRUE(store.remove(e.service, e.user).ok());  // nothing stored: still a success
  }
  ASSERT_TRUE(store.write(account.service, account.user, "site-1").ok());
  ASSERT_TRUE(store.write(voice.service, voice.user, "  key with spaces  ").ok());
  ASSERT_TRUE(store.write(account.service, account.user, "site-2").ok());
  EXPECT_EQ(store.read(account.service, account.user).value, "site-2");
  EXPECT_EQ(store.read(voice.service, voice.user).value, "  key with spaces  ");
  EXPECT_EQ(secret_tool_lookup(account.service, account.user), "site-2");

  ASSERT_TRUE(store.remove(account.service, account.user).ok());
  EXPECT_FALSE(store.read(account.service, account.user).value);
  EXPECT_EQ(secret_tool_lookup(account.service, account.user), std::nullopt);
  EXPECT_EQ(store.read(voice.service, voice.user).value, "  key with spaces  ");
  ASSERT_TRUE(store.remove(voice.service, voice.user).ok());
  EXPECT_FALSE(store.read(voice.service, voice.user).value);
}

TEST(SecretServiceAbsent, AnswersTheStoresOwnText) {
  SecretServiceStore store;
  const auto read = store.read("tallowmark-account", "site-session");
  ASSERT_TRUE(read.error);
  EXPECT_NE(read.error->find("org.freedesktop.secrets"), std::string::npos) << *read.error;
  EXPECT_TRUE(store.write("tallowmark-account", "site-session", "site-1").error);
  EXPECT_TRUE(store.remove("tallowmark-account", "site-session").error);
}

TEST(SecretServiceWedged, GivesUpAtTheLimitWaitingInLineIncluded) {
  SecretServiceStore store(1s);
  const std::string late = "the credential store did not answer within 1 s";
  EXPECT_EQ(store.read("tallowmark-account", "site-session").error, late);
  // Two at once: the second waits for the first, and its limit counts from its own call.
  auto first =
      std::async(std::launch::async, [&] { return store.write("tallowmark-account", "site-session", "x"); });
  auto second =
      std::async(std::launch::async, [&] { return store.remove("tallowmark-elevenlabs", "api-key"); });
  EXPECT_EQ(first.get().error, late);
  EXPECT_EQ(second.get().error, late);
}

}  // namespace
