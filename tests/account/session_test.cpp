/*
 * Checks how the sign-in token is stored, read and cleared, and how the site's address is chosen.
 * Each token test builds its own TestAccount and reaches the functions through what its env()
 * returns, so the fake store, cache and clock can be inspected or made to fail from outside. The
 * site_base test works on the process environment instead, which the whole test program shares, so
 * it has to put the variable back.
 */
#include "account/session.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes.h"

namespace {

using wm::account::testing::TestAccount;

TEST(SessionToken, KeepsOneTokenInTheCredentialStore) {
  TestAccount t;
  const auto env = t.env();
  auto loaded = wm::account::load_session_token(env);
  EXPECT_TRUE(loaded.ok());
  EXPECT_FALSE(loaded.value);
  EXPECT_EQ(wm::account::clear_session_token(env), std::nullopt);  // nothing stored: success

  EXPECT_EQ(wm::account::store_session_token(env, "first"), std::nullopt);
  EXPECT_EQ(wm::account::store_session_token(env, "second"), std::nullopt);
  EXPECT_EQ(wm::account::load_session_token(env).value, "second");
  EXPECT_EQ(t.store.read("tallowmark-account", "site-session").value, "second");

  EXPECT_EQ(wm::account::clear_session_token(env), std::nullopt);
  loaded = wm::account::load_session_token(env);
  EXPECT_TRUE(loaded.ok());
  EXPECT_FALSE(loaded.value);
}

TEST(SessionToken, AFailingStoreKeepsTheTokenItHeld) {
  TestAccount t;
  const auto env = t.env();
  ASSERT_EQ(wm::account::store_session_token(env, "kept"), std::nullopt);
  t.store.fail_with("the keyring is locked");
  EXPECT_EQ(wm::account::load_session_token(env).error, "the keyring is locked");
  EXPECT_EQ(wm::account::store_session_token(env, "other"), "the keyring is locked");
  EXPECT_EQ(wm::account::clear_session_token(env), "the keyring is locked");
  // With the failure lifted, the old value shows that neither the refused store nor the refused
  // clear had touched it.
  t.store.fail_with(std::nullopt);
  EXPECT_EQ(wm::account::load_session_token(env).value, "kept");
}

TEST(SessionToken, SigningInOrOutEmptiesTheGameTokenCache) {
  TestAccount t;
  const auto env = t.env();
  const auto session = wm::account::session_fingerprint("kept");
  // The unary plus turns each lambda into a plain function pointer; without it the two would have
  // different types and the braced list could not be deduced.
  for (auto change :
       {+[](const wm::account::AccountEnv& e) { (void)wm::account::store_session_token(e, "kept"); },
        +[](const wm::account::AccountEnv& e) { (void)wm::account::clear_session_token(e); }}) {
    // Read anew in each round, because the first change has already outdated the earlier number
    // and the store below would be refused.
    const uint64_t generation = t.cache.generation();
    ASSERT_TRUE(t.cache.store(generation, {"game-1", "ua", t.clock, session}));
    change(env);
    EXPECT_FALSE(t.cache.find(session, t.clock).fresh);
    // A fetch begun before the change keeps nothing.
    EXPECT_FALSE(t.cache.store(generation, {"game-1", "ua", t.clock, session}));
  }
}

TEST(SiteBase, TakesTheVariableUnchangedWhenItIsText) {
  const char* saved = std::getenv("TALLOWMARK_SITE_URL");
  // Copied, since a later setenv may invalidate the pointer getenv returned; after this, saved
  // only tells set from unset.
  const std::string keep = saved ? saved : "";
  struct Case {
    const char* what;
    const char* value;  // nullptr: unset
    std::string expected;
  };
  const std::string built_in = wm::account::account_env().site_default;
  const Case cases[] = {
      {"unset", nullptr, built_in},
      {"an address with a trailing slash", "http://127.0.0.1:9/", "http://127.0.0.1:9/"},
      {"padded, not trimmed", " https://x ", " https://x "},
      {"empty", "", ""},
      {"not UTF-8", "https://caf\xe9.example", built_in},
  };
  for (const auto& c : cases) {
    if (c.value)
      setenv("TALLOWMARK_SITE_URL", c.value, 1);
    else
      unsetenv("TALLOWMARK_SITE_URL");
    // Only the unset and the non-UTF-8 value fall back to the built-in address; a set but empty
    // variable yields an empty base.
    EXPECT_EQ(wm::account::site_base(), c.expected) << c.what;
    // Error texts keep naming the built-in host wherever the variable points.
    const auto env = wm::account::account_env();
    EXPECT_EQ(env.site_default, built_in) << c.what;
    EXPECT_EQ(env.site_host, wm::account::host_of(built_in)) << c.what;
  }
  if (saved)
    setenv("TALLOWMARK_SITE_URL", keep.c_str(), 1);
  else
    unsetenv("TALLOWMARK_SITE_URL");
}

TEST(HostOf, FindsTheHostOfAnAddress) {
  EXPECT_EQ(wm::account::host_of("https://tallowmark.app"), "tallowmark.app");
  EXPECT_EQ(wm::account::host_of("https://user@api.example:8443/x?y"), "api.example");
  EXPECT_EQ(wm::account::host_of("http://127.0.0.1:5000"), "127.0.0.1");
}

}  // namespace
