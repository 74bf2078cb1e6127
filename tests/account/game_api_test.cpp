#include "account/game_api.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "account/link.h"
#include "account/status.h"
#include "fakes.h"

namespace {

using namespace std::chrono_literals;
using wm::account::testing::answer;
using wm::account::testing::TestAccount;
using wm::shell::json;

const char* const kPoeToken = "GET /api/app/poe-token";
const char* const kLeagues = "GET /account/leagues";

std::string record(const std::string& token, const std::string& extra = R"(,"userAgent":"OAuth e/1.0")") {
  return R"({"linked":true,"expired":false,"accessToken":")" + token + "\"" + extra + "}";
}

// Answers 200 with the token it was asked with, so a test sees which token went out.
wm::account::testing::Fake::Handler echo_token() {
  return [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Authorization"), "text/plain");
  };
}

TEST(GameApi, SendsTheTokenAndItsUserAgentAndPassesTheAnswerThrough) {
  TestAccount t;
  t.sign_in("site-1");
  t.site.on(kPoeToken, answer(200, record("game-1")));
  t.game.on(kLeagues, answer(200, R"({"leagues":[{"id":"Standard"}]})"));
  const auto a = wm::account::addons_poe_leagues(t.env());
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value.dump(),
            R"({"status":200,"body":"{\"leagues\":[{\"id\":\"Standard\"}]}","retry_after":null})");
  const auto seen = t.game.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].authorization, "Bearer game-1");
  EXPECT_EQ(seen[0].user_agent, "OAuth e/1.0");
  EXPECT_EQ(t.site.seen().at(0).authorization, "Bearer site-1");
}

TEST(GameApi, SendsTheDefaultUserAgentWhenTheRecordHasNone) {
  TestAccount t;
  t.sign_in("site-1");
  t.site.on(kPoeToken, answer(200, record("game-1", R"(,"userAgent":12)")));
  t.game.on(kLeagues, answer(200, "{}"));
  ASSERT_TRUE(wm::account::addons_poe_leagues(t.env()).ok);
  EXPECT_EQ(t.game.seen().at(0).user_agent, "OAuth tallowmark/1.0.0 (contact: https://tallowmark.example)");
}

TEST(GameApi, KeepsTheTokenForSixHours) {
  TestAccount t;
  t.sign_in("site-1");
  t.site.on(kPoeToken, answer(200, record("game-1")));
  t.game.on(kLeagues, answer(200, "{}"));
  const uint64_t fetched = t.clock;
  ASSERT_TRUE(wm::account::addons_poe_leagues(t.env()).ok);
  t.clock = fetched + 21'599;
  ASSERT_TRUE(wm::account::addons_poe_leagues(t.env()).ok);
  EXPECT_EQ(t.site.count("/api/app/poe-token"), 1u);
  t.clock = fetched + 21'600;
  ASSERT_TRUE(wm::account::addons_poe_leagues(t.env()).ok);
  EXPECT_EQ(t.site.count("/api/app/poe-token"), 2u);
  EXPECT_EQ(t.game.count("/account/leagues"), 3u);
}

TEST(GameApi, RetriesOnceWithANewTokenAfterA401) {
  TestAccount t;
  t.sign_in("site-1");
  std::atomic<int> fetches{0};
  t.site.on(kPoeToken, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(record(++fetches == 1 ? "game-1" : "game-2"), "application/json");
  });
  t.game.on(kLeagues, [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") == "Bearer game-2") return res.set_content("ok", "text/plain");
    res.status = 401;
    res.set_content("expired token", "text/plain");
  });
  const auto a = wm::account::addons_poe_leagues(t.env());
  EXPECT_EQ(a.value.dump(), R"({"status":200,"body":"ok","retry_after":null})");
  // The new token is the one kept.
  ASSERT_TRUE(wm::account::addons_poe_leagues(t.env()).ok);
  EXPECT_EQ(fetches.load(), 2);
  const auto seen = t.game.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].authorization, "Bearer game-1");
  EXPECT_EQ(seen[1].authorization, "Bearer game-2");
  EXPECT_EQ(seen[2].authorization, "Bearer game-2");
}

TEST(GameApi, PassesASecond401Through) {
  TestAccount t;
  t.sign_in("site-1");
  t.site.on(kPoeToken, answer(200, record("game-1")));
  t.game.on(kLeagues, answer(401, R"({"error":"invalid_token"})"));
  const auto a = wm::account::addons_poe_leagues(t.env());
  EXPECT_EQ(a.value.dump(), R"({"status":401,"body":"{\"error\":\"invalid_token\"}","retry_after":null})");
  EXPECT_EQ(t.game.count("/account/leagues"), 2u);
  EXPECT_EQ(t.site.count("/api/app/poe-token"), 2u);
}

TEST(GameApi, ReadsRetryAfterOnlyAsSecondsOfA429) {
  struct Case {
    const char* what;
    int status;
    const char* header;  // nullptr: none
    const char* expected;
  };
  const Case cases[] = {
      {"seconds", 429, "30", "30"},
      {"seconds with a plus", 429, "+30", "30"},
      {"the largest count", 429, "18446744073709551615", "18446744073709551615"},
      {"a date", 429, "Wed, 21 Oct 2026 07:28:00 GMT", "null"},
      {"a negative count", 429, "-1", "null"},
      {"a fractional count", 429, "1.5", "null"},
      {"a count past 64 bits", 429, "18446744073709551616", "null"},
      {"a plus alone", 429, "+", "null"},
      {"no header", 429, nullptr, "null"},
      {"seconds on a 503", 503, "30", "null"},
  };
  for (const auto& c : cases) {
    TestAccount t;
    t.sign_in("site-1");
    t.site.on(kPoeToken, answer(200, record("game-1")));
    t.game.on(kLeagues, [&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (c.header) res.set_header("Retry-After", c.header);
      res.set_content("slow down", "text/plain");
    });
    const auto a = wm::account::addons_poe_leagues(t.env());
    ASSERT_TRUE(a.ok) << c.what << ": " << a.error;
    EXPECT_EQ(a.value["status"], c.status) << c.what;
    EXPECT_EQ(a.value["retry_after"].dump(), c.expected) << c.what;
  }
}

TEST(GameApi, BuildsOnePathSegmentPerArgument) {
  TestAccount t;
  t.sign_in("site-1");
  t.site.on(kPoeToken, answer(200, record("game-1")));
  t.game.otherwise(answer(200, "{}"));
  const auto env = t.env();
  ASSERT_TRUE(wm::account::addons_poe_stash_list(env, "a b/c").ok);
  ASSERT_TRUE(wm::account::addons_poe_stash_tab(env, "Dawn of Embers", "child", std::string("parent")).ok);
  ASSERT_TRUE(wm::account::addons_poe_stash_tab(env, "Standard", "50%:@~", std::nullopt).ok);
  const auto seen = t.game.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/stash/a%20b%2Fc");
  EXPECT_EQ(seen[1].target, "/stash/Dawn%20of%20Embers/parent/child");
  EXPECT_EQ(seen[2].target, "/stash/Standard/50%25:@~");
}

TEST(GameApi, RefusesASegmentThatNamesAnotherResource) {
  TestAccount t;
  t.sign_in("site-1");
  t.site.on(kPoeToken, answer(200, record("game-1")));
  for (const char* segment : {"", ".", ".."}) {
    EXPECT_EQ(wm::account::addons_poe_stash_tab(t.env(), "Standard", segment, std::nullopt).error,
              std::string("Invalid path segment: ") + segment);
    EXPECT_EQ(wm::account::addons_poe_stash_tab(t.env(), "Standard", "tab", std::string(segment)).error,
              std::string("Invalid path segment: ") + segment);
  }
  EXPECT_EQ(wm::account::addons_poe_stash_list(t.env(), "..").error, "Invalid path segment: ..");
  EXPECT_TRUE(t.game.seen().empty());
}

TEST(GameApi, DecodesTheBodyByItsDeclaredCharset) {
  struct Case {
    const char* what;
    std::string type, body, expected;
  };
  const Case cases[] = {
      {"ISO-8859-1", "application/json; charset=ISO-8859-1", "\"caf\xe9\"", "\"café\""},
      {"a quoted label", "text/plain; format=x; charset=\"windows-1252\"", "\x80 5", "€ 5"},
      {"none: UTF-8", "application/json", "caf\xc3\xa9 \xff", "café \xEF\xBF\xBD"},
      {"an unknown label: UTF-8", "text/plain; charset=x-no-such-charset", "caf\xc3\xa9 \xff",
       "café \xEF\xBF\xBD"},
      {"a label with a conversion suffix: UTF-8", "text/plain; charset=ascii//TRANSLIT", "caf\xc3\xa9",
       "café"},
      {"bytes ASCII cannot hold", "text/plain; charset=us-ascii", "a\xe9z", "a\xEF\xBF\xBDz"},
  };
  for (const auto& c : cases) {
    TestAccount t;
    t.sign_in("site-1");
    t.site.on(kPoeToken, answer(200, record("game-1")));
    t.game.on(kLeagues, answer(200, c.body, c.type));
    const auto a = wm::account::addons_poe_leagues(t.env());
    ASSERT_TRUE(a.ok) << c.what << ": " << a.error;
    EXPECT_EQ(a.value["body"].get<std::string>(), c.expected) << c.what;
  }
}

TEST(GameApi, AnswersWhyNoTokenCanBeHad) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {"an expired connection with a token", 200, R"({"linked":true,"expired":true,"accessToken":"game-1"})",
       "poe_expired: reconnect your Path of Exile account at tallowmark.example/settings"},
      {"no game account", 200, R"({"linked":false,"expired":false})",
       "poe_not_linked: connect your Path of Exile account at tallowmark.example/settings"},
      {"a refused session", 401, "{}", "app session rejected"},
      {"an outage of the site", 500, R"({"linked":false})",
       "tallowmark.example returned HTTP 500 Internal Server Error fetching the game token"},
  };
  for (const auto& c : cases) {
    TestAccount t;
    t.sign_in("site-1");
    t.site.on(kPoeToken, answer(c.status, c.body));
    EXPECT_EQ(wm::account::addons_poe_leagues(t.env()).error, c.expected) << c.what;
    EXPECT_TRUE(t.game.seen().empty()) << c.what;
  }
}

TEST(GameApi, RefusesHeaderValuesFromTheRecordBeforeSending) {
  const std::pair<std::string, const char*> records[] = {
      {record("game-1", R"(,"userAgent":"OAuth e/1.0\r\nX-Injected: 1")"), "User-Agent"},
      {record("game-1\\nX-Injected: 1"), "Authorization"},
      {record("game-1", R"(,"userAgent":"OAuth\u007f")"), "User-Agent"},
  };
  for (const auto& [body, header] : records) {
    TestAccount t;
    t.sign_in("site-1");
    t.site.on(kPoeToken, answer(200, body));
    EXPECT_EQ(wm::account::addons_poe_leagues(t.env()).error,
              std::string("Network error contacting api.game.example: invalid value for header ") + header);
    EXPECT_TRUE(t.game.seen().empty()) << header;
  }
}

TEST(GameApi, NeedsTheSessionEvenWithAFreshToken) {
  TestAccount t;
  t.sign_in("site-1");
  t.site.on(kPoeToken, answer(200, record("game-1")));
  t.site.on("POST /api/auth/sign-out", answer(200, "{}"));
  t.game.on(kLeagues, answer(200, "{}"));
  ASSERT_TRUE(wm::account::addons_poe_leagues(t.env()).ok);
  ASSERT_TRUE(wm::account::account_unlink(t.env()).ok);
  EXPECT_EQ(wm::account::addons_poe_leagues(t.env()).error,
            "not_linked: sign in to Tallowmark under Settings → Account");
  EXPECT_EQ(t.game.count("/account/leagues"), 1u);
  EXPECT_EQ(t.site.count("/api/app/poe-token"), 1u);
}

TEST(GameApi, NeverServesTheFirstAccountsTokenToTheSecond) {
  TestAccount t;
  t.sign_in("site-A");
  t.site.on(kPoeToken, [](const httplib::Request& req, httplib::Response& res) {
    const bool first = req.get_header_value("Authorization") == "Bearer site-A";
    res.set_content(record(first ? "game-A" : "game-B"), "application/json");
  });
  t.site.on("POST /api/auth/device/token", answer(200, R"({"access_token":"site-B"})"));
  t.game.on(kLeagues, echo_token());
  EXPECT_EQ(wm::account::addons_poe_leagues(t.env()).value["body"], "Bearer game-A");
  ASSERT_TRUE(wm::account::account_poll_link(t.env(), "dev-2").ok);
  EXPECT_EQ(wm::account::addons_poe_leagues(t.env()).value["body"], "Bearer game-B");

  // Even a session written behind the module's back is told apart by its fingerprint.
  t.sign_in("site-A");
  EXPECT_EQ(wm::account::addons_poe_leagues(t.env()).value["body"], "Bearer game-A");
}

TEST(GameApi, KeepsNothingFetchedWhileTheSessionEnded) {
  TestAccount t;
  t.sign_in("site-1");
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false, release = false;
  t.site.on(kPoeToken, [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    asked = true;
    changed.notify_all();
    // Held until the sign-out has returned (bounded, so a broken test cannot hang the fake).
    changed.wait_for(lock, 20s, [&] { return release; });
    res.set_content(record("game-1"), "application/json");
  });
  t.site.on("POST /api/auth/sign-out", answer(200, "{}"));
  t.game.on(kLeagues, answer(200, "{}"));
  const auto env = t.env();
  auto call = std::async(std::launch::async, [&] { return wm::account::addons_poe_leagues(env); });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return asked; }));
  }
  ASSERT_TRUE(wm::account::account_unlink(env).ok);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  (void)call.get();
  EXPECT_EQ(wm::account::addons_poe_leagues(env).error,
            "not_linked: sign in to Tallowmark under Settings → Account");
  // The same session again (say, restored behind the module's back) finds no token kept.
  t.sign_in("site-1");
  {
    std::lock_guard lock(mutex);
    asked = false;
  }
  ASSERT_TRUE(wm::account::addons_poe_leagues(env).ok);
  EXPECT_EQ(t.site.count("/api/app/poe-token"), 2u);
}

TEST(GameApi, AsksNothingWithoutASession) {
  TestAccount t;
  EXPECT_EQ(wm::account::addons_poe_leagues(t.env()).error,
            "not_linked: sign in to Tallowmark under Settings → Account");
  EXPECT_TRUE(t.site.seen().empty());
  EXPECT_TRUE(t.game.seen().empty());
}

TEST(RetryAfter, ReadsOnlyVisibleAsciiDigits) {
  EXPECT_EQ(wm::account::parse_retry_after("120"), 120u);
  EXPECT_EQ(wm::account::parse_retry_after("1 2"), std::nullopt);
  EXPECT_EQ(wm::account::parse_retry_after("\xd9\xa3"), std::nullopt);  // an Arabic-Indic digit
  EXPECT_EQ(wm::account::parse_retry_after(""), std::nullopt);
}

}  // namespace
