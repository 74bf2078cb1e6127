/*
 * Covers what leaves the app: which link clicks open outside it, when the script for them is added
 * to pages, and which addresses the host agrees to open. The script names plugin:opener|open_url,
 * and the host applies its own scope to that op whatever the page has decided. Exit, restart and
 * the answer for unavailable areas are tested here too. FakeApp and a recording launcher take the
 * place of real effects.
 */
#include <gtest/gtest.h>

#include "plugin_fakes.h"
#include "shell/link_interception.h"
#include "shell/plugin_app.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::make_call;

struct ClickCase {
  const char* name;
  LinkClick click;
  bool external;
};

class LinkClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(LinkClicks, GoOutOnlyWhenAllConditionsHold) {
  EXPECT_EQ(should_open_externally(GetParam().click), GetParam().external) << GetParam().name;
}

// Defaults to a _blank link, so most rows that expect false differ from a link that goes out in a
// single respect.
LinkClick click(const char* href, const char* target = "_blank") {
  LinkClick c;
  c.href = href;
  c.target = target;
  return c;
}

// Takes the click by value, so each row changes its own copy. A plain function pointer is enough
// because the lambdas capture nothing; one with a capture would not convert.
LinkClick with(LinkClick c, void (*change)(LinkClick&)) {
  change(c);
  return c;
}

// A click goes out if the link has a _blank target or ctrl or shift is held, and if the address is
// http, https, mailto or tel in either case. Alt, meta, the middle button or a page that has
// already cancelled the click keeps it inside, even for a _blank link.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkClicks,
    ::testing::Values(
        ClickCase{"blank https", click("https://example.com"), true},
        ClickCase{"blank mailto", click("mailto:a@b.c"), true},
        ClickCase{"blank tel", click("tel:+39"), true},
        ClickCase{"scheme in capitals", click("HTTP://example.com"), true},
        ClickCase{"same window", click("https://example.com", ""), false},
        ClickCase{"ctrl held", with(click("https://example.com", ""), [](LinkClick& c) { c.ctrl = true; }),
                  true},
        ClickCase{"shift held", with(click("https://example.com", ""), [](LinkClick& c) { c.shift = true; }),
                  true},
        ClickCase{"alt held", with(click("https://example.com"), [](LinkClick& c) { c.alt = true; }), false},
        ClickCase{"meta held", with(click("https://example.com"), [](LinkClick& c) { c.meta = true; }),
                  false},
        ClickCase{"middle button", with(click("https://example.com"), [](LinkClick& c) { c.button = 1; }),
                  false},
        ClickCase{"page cancelled it",
                  with(click("https://example.com"), [](LinkClick& c) { c.default_prevented = true; }),
                  false},
        ClickCase{"no address", click(""), false}, ClickCase{"file", click("file:///etc/passwd"), false},
        ClickCase{"own origin", click("wickmere://localhost/x"), false},
        ClickCase{"javascript", click("javascript:void(0)"), false}),
    [](const auto& info) {
      // GoogleTest refuses test names with spaces, so "blank https" becomes blank_https. Names
      // must also stay unique after this, so two rows may not differ in punctuation alone.
      std::string n = info.param.name;
      for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(LinkInterceptionScript, IsAddedToPagesOnlyWhenAskedFor) {
  FakeApp on, off;
  // No launcher is needed because start() is the only call made and nothing is opened.
  make_opener_plugin_with(true, nullptr)->start(on);
  make_opener_plugin_with(false, nullptr)->start(off);
  ASSERT_EQ(on.scripts.size(), 1u);
  EXPECT_NE(on.scripts[0].find("plugin:opener|open_url"), std::string::npos);
  EXPECT_TRUE(off.scripts.empty());
}

TEST(OpenUrl, TheHostEnforcesTheScope) {
  FakeApp app;
  std::vector<std::string> launched;
  // This launcher records the address and reports success, so no outside program starts and
  // `launched` shows exactly what passed the scope.
  auto opener = make_opener_plugin_with(false, [&](const std::string& url) {
    launched.push_back(url);
    return ok_status();
  });
  std::vector<Answer> answers;
  auto open = [&](json args) {
    Call c = make_call("plugin:opener|open_url", std::move(args), "main", answers);
    EXPECT_TRUE(opener->handle(app, c));
    return answers.back();
  };
  EXPECT_TRUE(open({{"url", "https://example.com/a"}}).ok);
  EXPECT_TRUE(open({{"url", "mailto:x@example.com"}}).ok);
  EXPECT_EQ(open({{"url", "file:///etc/passwd"}}).error, "Not allowed to open url file:///etc/passwd");
  // The same kind of address passes above without "with"; naming a program to open it is what gets
  // it refused.
  EXPECT_EQ(open({{"url", "https://example.com"}, {"with", "firefox"}}).error,
            "Not allowed to open url https://example.com with firefox");
  EXPECT_FALSE(open(json::object()).ok);
  // Holds the two accepted addresses in order, so the three refused calls never reached the
  // launcher.
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.com/a", "mailto:x@example.com"}));
}

TEST(ProcessOps, ExitWithItsCodeAndRestart) {
  FakeApp app;
  auto process = make_process_plugin();
  std::vector<Answer> answers;
  Call bad = make_call("plugin:process|exit", {{"code", "1"}}, "main", answers);
  ASSERT_TRUE(process->handle(app, bad));
  EXPECT_FALSE(answers.back().ok);
  // The string "1" is not converted to a number, and a refused call must not request an exit with
  // some default code.
  EXPECT_FALSE(app.exit_code);
  Call exit = make_call("plugin:process|exit", {{"code", 3}}, "main", answers);
  ASSERT_TRUE(process->handle(app, exit));
  // FakeApp stores the code and returns, which is why the test can go on to restart.
  EXPECT_EQ(app.exit_code, 3);
  Call restart = make_call("plugin:process|restart", json::object(), "main", answers);
  ASSERT_TRUE(process->handle(app, restart));
  EXPECT_TRUE(app.restarted);
}

TEST(UnavailableAreas, AnswerAClearError) {
  std::vector<Answer> answers;
  Call c = make_call("plugin:tray|new", json::object(), "main", answers);
  // Returning true claims the call, so the caller gets this specific error and not the router's
  // not-found answer.
  ASSERT_TRUE(handle_unavailable_op(c));
  EXPECT_EQ(answers.back().error, "plugin:tray|new is not available in this version of Wickmere");
}

}  // namespace
}  // namespace wm::shell
