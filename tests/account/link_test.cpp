#include "account/link.h"

#include <gtest/gtest.h>

#include "account/session.h"
#include "fakes.h"

namespace {

using namespace std::chrono_literals;
using wm::account::testing::answer;
using wm::account::testing::TestAccount;
using wm::account::testing::trickle;
using wm::shell::json;

const char* const kCode = "POST /api/auth/device/code";
const char* const kToken = "POST /api/auth/device/token";
const char* const kSession = "GET /api/auth/get-session";

TEST(BeginLink, AsksForADeviceCodeAndAnswersTheRecordInOrder) {
  TestAccount t;
  t.site.on(
      kCode,
      answer(200,
             R"({"device_code":"d1","user_code":"AB-CD","verification_uri":"https://s/device","extra":1})"));
  const auto a = wm::account::account_begin_link(t.env());
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value.dump(),
            R"({"device_code":"d1","user_code":"AB-CD","verification_uri":"https://s/device",)"
            R"("verification_uri_complete":null,"expires_in":null,"interval":null})");
  const auto seen = t.site.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].body, R"({"client_id":"tallowmark-app"})");
  EXPECT_EQ(seen[0].content_type, "application/json");
  EXPECT_EQ(seen[0].user_agent, "Tallowmark/1.0.12");
}

TEST(BeginLink, ReportsAFailingStatusAtOnceWithoutReadingTheBody) {
  TestAccount t;
  t.site.on(kCode, trickle(t.site, 404));
  auto env = t.env();
  env.timeout = 2s;  // the body would take far longer: the answer comes from the status alone
  const auto a = wm::account::account_begin_link(env);
  EXPECT_EQ(a.error, "tallowmark.example returned HTTP 404 Not Found starting the sign-in");
}

TEST(BeginLink, FailsOnAnAnswerThatIsNotTheRecord) {
  TestAccount t;
  t.site.on(kCode, answer(200, "<html><body>maintenance</body></html>", "text/html"));
  const auto a = wm::account::account_begin_link(t.env());
  EXPECT_TRUE(a.error.starts_with("error decoding response body: ")) << a.error;
}

TEST(BeginLink, EndsATricklingAnswerAtTheTimeLimit) {
  TestAccount t;
  t.site.on(kCode, trickle(t.site, 200));
  auto env = t.env();
  env.timeout = 1s;
  const auto a = wm::account::account_begin_link(env);
  EXPECT_TRUE(a.error.starts_with("Network error contacting tallowmark.example: Timeout")) << a.error;
}

TEST(BeginLink, JoinsABaseEndingInASlashWithADoubledSlash) {
  TestAccount t;
  t.site.otherwise(answer(200, R"({"device_code":"d","user_code":"u","verification_uri":"v"})"));
  auto env = t.env();
  env.site_base += "/";
  ASSERT_TRUE(wm::account::account_begin_link(env).ok);
  EXPECT_EQ(t.site.seen().at(0).target, "//api/auth/device/code");
}

TEST(BeginLink, NamesTheBuiltInHostWhenTheSiteCannotBeReached) {
  TestAccount t;
  auto env = t.env();
  t.site.stop();
  const auto a = wm::account::account_begin_link(env);
  EXPECT_TRUE(a.error.starts_with("Network error contacting tallowmark.example: ")) << a.error;
}

TEST(DeviceCode, DecodesStrictly) {
  const std::string head = R"("device_code":"d","user_code":"u","verification_uri":"v")";
  struct Case {
    const char* what;
    std::string body;
    const char* expected;  // the record, or nullptr for a decoding failure
  };
  const Case cases[] = {
      {"every key", "{" + head + R"(,"verification_uri_complete":"v?c=u","expires_in":900,"interval":5})",
       R"({"device_code":"d","user_code":"u","verification_uri":"v","verification_uri_complete":"v?c=u","expires_in":900,"interval":5})"},
      {"explicit nulls",
       "{" + head + R"(,"verification_uri_complete":null,"expires_in":null,"interval":null})",
       R"({"device_code":"d","user_code":"u","verification_uri":"v","verification_uri_complete":null,"expires_in":null,"interval":null})"},
      {"the largest count", "{" + head + R"(,"expires_in":18446744073709551615})",
       R"({"device_code":"d","user_code":"u","verification_uri":"v","verification_uri_complete":null,"expires_in":18446744073709551615,"interval":null})"},
      {"no user code", R"({"device_code":"d","verification_uri":"v"})", nullptr},
      {"a number for a text", R"({"device_code":1,"user_code":"u","verification_uri":"v"})", nullptr},
      {"a key given twice", "{" + head + R"(,"device_code":"other"})", nullptr},
      {"a negative count", "{" + head + R"(,"expires_in":-1})", nullptr},
      {"a fractional count", "{" + head + R"(,"interval":1.5})", nullptr},
      {"a count past 64 bits", "{" + head + R"(,"expires_in":18446744073709551616})", nullptr},
      {"a count as text", "{" + head + R"(,"interval":"5"})", nullptr},
      {"not an object", R"(["d","u","v"])", nullptr},
  };
  for (const auto& c : cases) {
    const auto a = wm::account::decode_device_code(c.body);
    if (c.expected) {
      EXPECT_TRUE(a.ok) << c.what << ": " << a.error;
      EXPECT_EQ(a.value.dump(), c.expected) << c.what;
    } else {
      EXPECT_FALSE(a.ok) << c.what;
      EXPECT_TRUE(a.error.starts_with("error decoding response body: ")) << c.what << ": " << a.error;
    }
  }
}

TEST(PollLink, AnswersEachOfTheSitesAnswers) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    const char* type;
    std::string expected;  // the answer's JSON, or "error: ..." (a prefix of the error text)
  };
  const Case cases[] = {
      {"a grant with an error beside it", 200, R"({"access_token":"tok-1","error":"slow_down"})",
       "application/json", R"({"status":"linked","name":"Ember Warden"})"},
      {"pending, with the 400 of the grant's errors", 400, R"({"error":"authorization_pending"})",
       "application/json", R"({"status":"pending","name":null})"},
      {"slow down", 400, R"({"error":"slow_down"})", "application/json",
       R"({"status":"slow_down","name":null})"},
      {"denied", 400, R"({"error":"access_denied"})", "application/json",
       R"({"status":"denied","name":null})"},
      {"expired", 400, R"({"error":"expired_token"})", "application/json",
       R"({"status":"expired","name":null})"},
      {"a token that is a number", 200, R"({"access_token":5,"error":"authorization_pending"})",
       "application/json", R"({"status":"pending","name":null})"},
      {"a token that is null", 200, R"({"access_token":null,"error":"access_denied"})", "application/json",
       R"({"status":"denied","name":null})"},
      {"an error in other letter case", 400, R"({"error":"Authorization_Pending"})", "application/json",
       "error: Unexpected response from tallowmark.example: Authorization_Pending"},
      {"no error code", 400, R"({"message":"nope"})", "application/json",
       "error: Unexpected response from tallowmark.example: no error code"},
      {"an error code that is not a text", 400, R"({"error":7})", "application/json",
       "error: Unexpected response from tallowmark.example: no error code"},
      {"HTML with a 500", 500, "<html>Internal error</html>", "text/html",
       "error: error decoding response body: "},
      {"a key given twice", 200, R"({"access_token":"tok-1","access_token":"tok-2"})", "application/json",
       "error: error decoding response body: "},
  };
  for (const auto& c : cases) {
    TestAccount t;
    t.site.on(kToken, answer(c.status, c.body, c.type));
    t.site.on(kSession, answer(200, R"({"user":{"name":"Ember Warden"}})"));
    const auto a = wm::account::account_poll_link(t.env(), "dev-1");
    if (c.expected.starts_with("error: ")) {
      EXPECT_FALSE(a.ok) << c.what;
      EXPECT_TRUE(a.error.starts_with(c.expected.substr(7))) << c.what << ": " << a.error;
      EXPECT_FALSE(t.session()) << c.what;
    } else {
      EXPECT_TRUE(a.ok) << c.what << ": " << a.error;
      EXPECT_EQ(a.value.dump(), c.expected) << c.what;
    }
  }
}

TEST(PollLink, StoresTheGrantedTokenAndLooksUpTheNameWithIt) {
  TestAccount t;
  t.site.on(kToken, answer(200, R"({"access_token":"tok-1","token_type":"Bearer"})"));
  t.site.on(kSession, answer(200, R"({"user":{"name":"Ember Warden"}})"));
  const auto a = wm::account::account_poll_link(t.env(), "");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(t.session(), "tok-1");
  const auto seen = t.site.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(
      seen[0].body,
      R"({"client_id":"tallowmark-app","device_code":"","grant_type":"urn:ietf:params:oauth:grant-type:device_code"})");
  EXPECT_EQ(seen[1].path, "/api/auth/get-session");
  EXPECT_EQ(seen[1].authorization, "Bearer tok-1");
  EXPECT_EQ(seen[1].user_agent, "Tallowmark/1.0.12");
}

TEST(PollLink, AnswersLinkedWithoutANameWhenTheNameLookupFails) {
  const std::pair<const char*, wm::account::testing::Fake::Handler> lookups[] = {
      {"a 500 page", answer(500, "<html>oops</html>", "text/html")},
      {"no user", answer(200, R"({"session":null})")},
      {"a name that is not a text", answer(200, R"({"user":{"name":42}})")},
  };
  for (const auto& [what, handler] : lookups) {
    TestAccount t;
    t.site.on(kToken, answer(200, R"({"access_token":"tok-1"})"));
    t.site.on(kSession, handler);
    const auto a = wm::account::account_poll_link(t.env(), "dev-1");
    EXPECT_EQ(a.value.dump(), R"({"status":"linked","name":null})") << what;
    EXPECT_EQ(t.session(), "tok-1") << what;
  }
}

TEST(PollLink, RefusesAGrantedTokenThatCannotGoIntoAHeader) {
  for (const char* token : {R"(tok\nX-Injected: 1)", R"(tok\r)", R"(tok\u0000)", R"(tok\u007f)"}) {
    TestAccount t;
    t.site.on(kToken, answer(200, std::string(R"({"access_token":")") + token + R"("})"));
    const auto a = wm::account::account_poll_link(t.env(), "dev-1");
    EXPECT_EQ(a.error, "Unexpected response from tallowmark.example: invalid access token") << token;
    EXPECT_FALSE(t.session()) << token;
    EXPECT_EQ(t.site.count("/api/auth/get-session"), 0u) << token;
  }
}

TEST(PollLink, ReportsAStoreThatCannotKeepTheToken) {
  TestAccount t;
  t.sign_in("old");
  t.site.on(kToken, answer(200, R"({"access_token":"tok-1"})"));
  t.store.fail_with("the keyring is locked");
  const auto a = wm::account::account_poll_link(t.env(), "dev-1");
  EXPECT_EQ(a.error, "the keyring is locked");
  t.store.fail_with(std::nullopt);
  EXPECT_EQ(t.session(), "old");
  EXPECT_EQ(t.site.count("/api/auth/get-session"), 0u);
}

}  // namespace
