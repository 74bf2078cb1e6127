/*
 * Runs the account status, unlink and game token calls against a fake site and compares their
 * answers as JSON text. A test stores a session token with sign_in, registers a handler per method
 * and path, makes the call, then looks at three things: the answer or error, whether the token is
 * still stored, and which requests the site saw. Table tests build a new TestAccount for each row,
 * so neither the token nor the request log carries over.
 */
#include "account/status.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace {

using wm::account::testing::answer;
using wm::account::testing::TestAccount;

const char* const kSession = "GET /api/auth/get-session";
const char* const kPoeToken = "GET /api/app/poe-token";
// Compared with dump() as text, so the order of the keys and the explicit nulls are part of what
// is checked.
const char* const kNotLinked =
    R"({"linked":false,"name":null,"poe_linked":false,"poe_expired":false,"poe_name":null})";
// The site writes camelCase keys; the token answer below renames accessToken and expiresAt to
// snake case and leaves userAgent out.
const char* const kRecord =
    R"({"linked":true,"expired":false,"accessToken":"game-1","expiresAt":"2027-01-01T00:00:00Z",)"
    R"("uuid":"u-1","name":"EmberWarden#1234","userAgent":"OAuth x/1.0"})";

// Without a token the signed-out answer is given locally, and no request goes out.
TEST(AccountStatus, AsksNothingWithoutAStoredSession) {
  TestAccount t;
  const auto a = wm::account::account_status(t.env());
  EXPECT_EQ(a.value.dump(), kNotLinked);
  EXPECT_TRUE(t.site.seen().empty());
}

// The token is dropped on 401, on 403 and on a 200 that names no user, even one that is not JSON.
// A 429, 500 or 502 says nothing about the session, so those rows expect an error and a kept
// token.
TEST(AccountStatus, EndsTheSessionOnlyWhenTheSiteSaysSo) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    const char* type;
    std::string expected;  // the answer, or "error: " and the error text
    bool token_kept;
  };
  const Case cases[] = {
      {"a signed-in user", 200, R"({"user":{"name":"Ember Warden"}})", "application/json",
       R"({"linked":true,"name":"Ember Warden","poe_linked":true,"poe_expired":false,"poe_name":"EmberWarden#1234"})",
       true},
      {"a 200 without a user", 200, R"({"session":null})", "application/json", kNotLinked, false},
      {"a 200 that is not JSON", 200, "<html></html>", "text/html", kNotLinked, false},
      {"a name that is not a text", 200, R"({"user":{"name":false}})", "application/json", kNotLinked, false},
      {"a refusal", 401, R"({"error":"unauthorized"})", "application/json", kNotLinked, false},
      {"a forbidden session", 403, "", "text/plain", kNotLinked, false},
      {"an outage", 500, "<html>down</html>", "text/html",
       "error: tallowmark.example returned HTTP 500 Internal Server Error checking the sign-in", true},
      {"a proxy's page", 502, "<html>bad gateway</html>", "text/html",
       "error: tallowmark.example returned HTTP 502 Bad Gateway checking the sign-in", true},
      {"a rate limit", 429, "{}", "application/json",
       "error: tallowmark.example returned HTTP 429 Too Many Requests checking the sign-in", true},
  };
  for (const auto& c : cases) {
    TestAccount t;
    t.sign_in("site-1");
    t.site.on(kSession, answer(c.status, c.body, c.type));
    // Registered for each row, though only the signed-in one shows it: poe_name comes from this
    // record, while name comes from the session answer.
    t.site.on(kPoeToken, answer(200, kRecord));
    const auto a = wm::account::account_status(t.env());
    // The marker "error: " is 7 characters long, so substr(7) leaves the bare error text.
    if (c.expected.starts_with("error: "))
      EXPECT_EQ(a.error, c.expected.substr(7)) << c.what;
    else
      EXPECT_EQ(a.value.dump(), c.expected) << c.what << ": " << a.error;
    EXPECT_EQ(t.session().has_value(), c.token_kept) << c.what;
    EXPECT_EQ(t.site.seen().at(0).authorization, "Bearer site-1") << c.what;
  }
}

TEST(AccountStatus, KeepsTheSessionWhenTheSiteCannotBeReached) {
  TestAccount t;
  t.sign_in("site-1");
  // Made while the site still runs, so that only the request itself meets a stopped one.
  auto env = t.env();
  t.site.stop();
  const auto a = wm::account::account_status(env);
  // Only the start is fixed here; the detail after the colon is left open and printed on failure.
  EXPECT_TRUE(a.error.starts_with("Network error contacting tallowmark.example: ")) << a.error;
  EXPECT_EQ(t.session(), "site-1");
}

// Once get-session has confirmed the user, trouble with the second request only clears the poe
// fields. Even its 401 leaves the session stored, unlike a 401 from get-session. Values are not
// converted: the text "true", the number 1 and the name 7 count as false, false and null.
TEST(AccountStatus, CountsAFailedOrOddTokenRecordAsNoGameAccount) {
  const std::pair<const char*, wm::account::testing::Fake::Handler> records[] = {
      {"a refused session", answer(401, "{}")},
      {"an outage", answer(500, "<html></html>", "text/html")},
      {"a body that is not JSON", answer(200, "<html></html>", "text/html")},
      {"booleans as texts", answer(200, R"({"linked":"true","expired":1,"name":7})")},
  };
  for (const auto& [what, handler] : records) {
    TestAccount t;
    t.sign_in("site-1");
    t.site.on(kSession, answer(200, R"({"user":{"name":"Ember Warden"}})"));
    t.site.on(kPoeToken, handler);
    const auto a = wm::account::account_status(t.env());
    EXPECT_EQ(
        a.value.dump(),
        R"({"linked":true,"name":"Ember Warden","poe_linked":false,"poe_expired":false,"poe_name":null})")
        << what;
    EXPECT_EQ(t.session(), "site-1") << what;
  }
}

// All three calls read the store first and hand its error on unchanged, so unlinking does not
// report success while the token cannot be read.
TEST(AccountStatus, PassesOnAStoreThatCannotBeRead) {
  TestAccount t;
  t.store.fail_with("the keyring is locked");
  EXPECT_EQ(wm::account::account_status(t.env()).error, "the keyring is locked");
  EXPECT_EQ(wm::account::account_unlink(t.env()).error, "the keyring is locked");
  EXPECT_EQ(wm::account::account_poe_token(t.env()).error, "the keyring is locked");
  EXPECT_TRUE(t.site.seen().empty());
}

// The CR LF in the token would end the Authorization header early and begin another one. The
// request is refused before anything is sent, and the error uses the same wording as a network
// failure.
TEST(AccountStatus, RefusesAStoredTokenThatCannotGoIntoAHeader) {
  TestAccount t;
  t.sign_in("site-1\r\nX-Injected: 1");
  const auto a = wm::account::account_status(t.env());
  EXPECT_EQ(a.error, "Network error contacting tallowmark.example: invalid value for header Authorization");
  EXPECT_TRUE(t.site.seen().empty());
}

TEST(AccountUnlink, SignsOutAtTheSiteAndForgetsTheSession) {
  TestAccount t;
  t.sign_in("site-1");
  // The site fails on purpose: signing out locally must not depend on its answer.
  t.site.on("POST /api/auth/sign-out", answer(500, "<html></html>", "text/html"));
  EXPECT_TRUE(wm::account::account_unlink(t.env()).ok);
  EXPECT_FALSE(t.session());
  const auto seen = t.site.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/api/auth/sign-out");
  EXPECT_EQ(seen[0].authorization, "Bearer site-1");
  // The sign-out carries no data, yet it is sent as an empty JSON object with the matching content
  // type.
  EXPECT_EQ(seen[0].body, "{}");
  EXPECT_EQ(seen[0].content_type, "application/json");

  // Signed out already: nothing to tell the site.
  EXPECT_TRUE(wm::account::account_unlink(t.env()).ok);
  EXPECT_EQ(t.site.seen().size(), 1u);
}

TEST(AccountUnlink, ForgetsTheSessionWhenTheSiteCannotBeReached) {
  TestAccount t;
  t.sign_in("site-1");
  auto env = t.env();
  t.site.stop();
  EXPECT_TRUE(wm::account::account_unlink(env).ok);
  EXPECT_FALSE(t.session());
}

// Keys missing from the site's record become null instead of being left out. A 401 is an error
// whatever its body says, here linked true, and the session token stays stored in each row, the
// 401 included.
TEST(AccountPoeToken, AnswersTheSitesRecordInOrder) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string expected;  // the answer, or "error: " and the error text
  };
  const Case cases[] = {
      {"a full record", 200, kRecord,
       R"({"linked":true,"expired":false,"access_token":"game-1","expires_at":"2027-01-01T00:00:00Z","uuid":"u-1","name":"EmberWarden#1234"})"},
      {"no access token", 200, R"({"linked":true,"expired":true})",
       R"({"linked":true,"expired":true,"access_token":null,"expires_at":null,"uuid":null,"name":null})"},
      {"a refused session", 401, R"({"linked":true})", "error: app session rejected"},
      {"an outage", 500, R"({"error":"down"})",
       "error: tallowmark.example returned HTTP 500 Internal Server Error fetching the game token"},
      {"a rate limit", 429, "{}",
       "error: tallowmark.example returned HTTP 429 Too Many Requests fetching the game token"},
      {"a body that is not JSON", 200, "<html>", "error: error decoding response body: "},
  };
  for (const auto& c : cases) {
    TestAccount t;
    t.sign_in("site-1");
    t.site.on(kPoeToken, answer(c.status, c.body));
    const auto a = wm::account::account_poe_token(t.env());
    // Only the beginning is compared, because the decoding error goes on with a detail that the
    // table leaves out.
    if (c.expected.starts_with("error: "))
      EXPECT_TRUE(a.error.starts_with(c.expected.substr(7))) << c.what << ": " << a.error;
    else
      EXPECT_EQ(a.value.dump(), c.expected) << c.what << ": " << a.error;
    EXPECT_EQ(t.session(), "site-1") << c.what;
  }
}

TEST(AccountPoeToken, NeedsAStoredSession) {
  TestAccount t;
  EXPECT_EQ(wm::account::account_poe_token(t.env()).error, "Not signed in to Tallowmark");
  EXPECT_TRUE(t.site.seen().empty());
}

}  // namespace
