/*
 * Pins down who may call which command, as tables of cases run against the table from
 * make_permission_table(). A check looks at the page's origin as well as the window label, and
 * yields nothing when allowed or the refusal text the page gets. Further tables cover the label
 * patterns behind those grants and the addresses the opener accepts. The refusal texts are
 * compared word for word, so changing one in the code means changing it here.
 */
#include "shell/permissions.h"

#include <gtest/gtest.h>

#include <string>

namespace wm::shell {
namespace {

constexpr const char* kOwn = "wickmere://localhost/";

struct CheckCase {
  const char* command;
  const char* window;
  const char* page;
  bool allowed;
};

class PermissionCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PermissionCheck, FollowsTheTable) {
  // Built once and shared by all cases of this test; it is const, so no case can affect another.
  static const PermissionTable table = make_permission_table();
  const CheckCase& c = GetParam();
  // The same label is passed for both label arguments, so these cases do not cover the two
  // differing.
  auto refused = table.check(c.command, c.window, c.window, c.page);
  if (c.allowed) {
    EXPECT_FALSE(refused) << *refused;
  } else {
    ASSERT_TRUE(refused);
    // The text names only the command, not whether the window or the page was at fault.
    EXPECT_EQ(*refused, std::string("Command ") + c.command + " not allowed by ACL");
  }
}

// For a plug-in command, both the page and the label must fit, apart from the two special cases
// marked below. A host command needs only an own page, so even "no_such_command" passes: this
// check does not tell whether a command exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionCheck,
    ::testing::Values(
        // The updater is the main window's alone.
        CheckCase{"plugin:updater|check", "main", kOwn, true},
        CheckCase{"plugin:updater|check", "widget-campaign-hud", kOwn, false},
        // A widget closes itself but does not minimize.
        CheckCase{"plugin:window|close", "widget-campaign-hud", kOwn, true},
        CheckCase{"plugin:window|minimize", "widget-campaign-hud", kOwn, false},
        CheckCase{"plugin:window|minimize", "main", kOwn, true},
        // Maximize is granted to nobody; the drag region's toggle is.
        CheckCase{"plugin:window|maximize", "main", kOwn, false},
        CheckCase{"plugin:window|internal_toggle_maximize", "main", kOwn, true},
        CheckCase{"plugin:window|set_title", "main", kOwn, false},
        CheckCase{"plugin:webview|create_webview_window", "main", kOwn, false},
        // Label patterns match whole labels, letter case included.
        CheckCase{"plugin:window|show", "widget-", kOwn, true},
        CheckCase{"plugin:window|show", "mainx", kOwn, false},
        CheckCase{"plugin:window|show", "Main", kOwn, false},
        CheckCase{"plugin:window|show", "xwidget-a", kOwn, false},
        CheckCase{"plugin:window|show", "widget", kOwn, false},
        // Host commands from own pages are not checked, from any window.
        CheckCase{"store_get", "widget-campaign-hud", kOwn, true},
        CheckCase{"store_get", "nobody", kOwn, true}, CheckCase{"no_such_command", "main", kOwn, true},
        // A page off the own origin can call nothing at all.
        CheckCase{"store_get", "main", "https://example.com/", false},
        CheckCase{"plugin:window|show", "main", "https://example.com/", false},
        CheckCase{"store_get", "main", "wickmere://localhost.example.com/", false},
        CheckCase{"store_get", "main", "wickmere://localhost", false},
        CheckCase{"store_get", "main", "", false},
        // The channel's internal fetch is never refused; the bridge's ready only to own pages.
        CheckCase{"plugin:__channel__|fetch", "nobody", "https://example.com/", true},
        CheckCase{"plugin:event|ready", "nobody", kOwn, true},
        CheckCase{"plugin:event|ready", "main", "https://example.com/", false},
        // Main-only areas.
        CheckCase{"plugin:dialog|open", "widget-a", kOwn, false},
        CheckCase{"plugin:opener|open_url", "widget-a", kOwn, false},
        CheckCase{"plugin:process|exit", "main", kOwn, true},
        CheckCase{"plugin:webview|set_webview_zoom", "widget-a", kOwn, false},
        // Shared areas.
        CheckCase{"plugin:window|set_ignore_cursor_events", "widget-a", kOwn, true},
        CheckCase{"plugin:event|emit", "widget-a", kOwn, true},
        CheckCase{"plugin:app|version", "widget-a", kOwn, true},
        CheckCase{"plugin:resources|close", "widget-a", kOwn, true}));

TEST(PermissionTable, GrantsTheSharedAndMainOnlySets) {
  const PermissionTable table = make_permission_table();
  size_t shared = 0, main_only = 0;
  for (const auto& command : table.commands()) {
    // A non-empty result means at least one grant covers this command for that label on an own
    // page.
    const bool main = !table.resolve(command, "main", "main", kOwn).empty();
    const bool widget = !table.resolve(command, "widget-x", "widget-x", kOwn).empty();
    // Also guards the sums below, because a command granted to widgets alone would be counted in
    // neither.
    EXPECT_TRUE(main) << command;  // nothing is granted to widgets alone
    shared += main && widget;
    main_only += main && !widget;
  }
  // The exact sizes make any change of the grants show up here. Moving one command from shared to
  // main-only, for example, gives 100 and 18, and both numbers must then be updated on purpose.
  EXPECT_EQ(shared, 101u);
  EXPECT_EQ(main_only, 17u);
}

struct GlobCase {
  const char* pattern;
  const char* text;
  bool match;
};

class Glob : public ::testing::TestWithParam<GlobCase> {};

TEST_P(Glob, MatchesTheWholeText) {
  // The pattern must cover the text from end to end, so "main" does not match "main " with a space
  // after it.
  EXPECT_EQ(glob_match(GetParam().pattern, GetParam().text), GetParam().match)
      << GetParam().pattern << " ~ " << GetParam().text;
}

// A star may stand for nothing ("widget-" fits "widget-*") and, unlike in file name patterns, also
// runs across a '/'. Letter case counts. In the last case every 'a' is a possible end for "*a",
// yet the closing 'b' rules them all out, so the matcher has to give up cleanly after many tries.
INSTANTIATE_TEST_SUITE_P(Cases, Glob,
                         ::testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "mai", false},
                                           GlobCase{"main", "main ", false},
                                           GlobCase{"widget-*", "widget-", true},
                                           GlobCase{"widget-*", "widget-a/b", true}, GlobCase{"*", "", true},
                                           GlobCase{"a*b*c", "aXbYc", true}, GlobCase{"a*b*c", "aXbY", false},
                                           GlobCase{"**", "x", true}, GlobCase{"https://*", "https://", true},
                                           GlobCase{"https://*", "HTTPS://x", false},
                                           GlobCase{"*a", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", false}));

struct UrlCase {
  const char* url;
  // When not empty, it is added to the refusal as " with firefox".
  const char* with;
  const char* refusal;  // null when allowed
};

class OpenerScope : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenerScope, AllowsWebMailAndPhoneOnly) {
  static const PermissionTable table = make_permission_table();
  auto refused = table.check_open_url(GetParam().url, GetParam().with);
  if (!GetParam().refusal) {
    EXPECT_FALSE(refused) << *refused;
  } else {
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, GetParam().refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenerScope,
    ::testing::Values(
        UrlCase{"https://example.com/a?b", "", nullptr}, UrlCase{"http://example.com", "", nullptr},
        UrlCase{"mailto:someone@example.com", "", nullptr}, UrlCase{"tel:+3900", "", nullptr},
        UrlCase{"file:///etc/passwd", "", "Not allowed to open url file:///etc/passwd"},
        UrlCase{"javascript:alert(1)", "", "Not allowed to open url javascript:alert(1)"},
        UrlCase{"HTTPS://example.com", "", "Not allowed to open url HTTPS://example.com"},
        UrlCase{"ftp://x", "firefox", "Not allowed to open url ftp://x with firefox"},
        UrlCase{" https://example.com", "", "Not allowed to open url  https://example.com"},
        UrlCase{"http://", "", "Not allowed to open url http://"},
        UrlCase{"https://user@:443/x", "", "Not allowed to open url https://user@:443/x"},
        UrlCase{"https://[::1]:8080/", "", nullptr},
        UrlCase{"https://example.com/a b", "", "Not allowed to open url https://example.com/a b"},
        UrlCase{"https://example.com/\nx", "", "Not allowed to open url https://example.com/\nx"},
        UrlCase{"https://example.com/\tx", "", "Not allowed to open url https://example.com/\tx"},
        UrlCase{"https://example.com/\xC2\x85", "", "Not allowed to open url https://example.com/\xC2\x85"},
        UrlCase{"https://example.com/caf\xC3\xA9", "", nullptr},
        UrlCase{"mailto:a@b.c?subject=hi&body=x", "", nullptr},
        UrlCase{"mailto:a@b.c?attach=/etc/passwd", "",
                "Not allowed to open url mailto:a@b.c?attach=/etc/passwd"},
        UrlCase{"mailto:a@b.c?subject=x&Attachment=~/.ssh/id", "",
                "Not allowed to open url mailto:a@b.c?subject=x&Attachment=~/.ssh/id"},
        UrlCase{"mailto:a@b.c?%61ttach=/x", "", "Not allowed to open url mailto:a@b.c?%61ttach=/x"},
        UrlCase{"mailto:attach@b.c", "", nullptr}));

TEST(OpenerScope, AUrlCutByANulIsRefused) {
  // The page's JSON can carry a NUL; the system's launcher would see only what comes before it.
  static const PermissionTable table = make_permission_table();
  // The length is given because the constructor would otherwise stop at the NUL: 20 characters of
  // address, the NUL itself and 7 after it make 28.
  const std::string url("https://example.com/\0 --evil", 28);
  ASSERT_TRUE(table.check_open_url(url));
  // Both sides are std::string, so the comparison runs past the NUL and shows that the refusal
  // quotes the whole text.
  EXPECT_EQ(*table.check_open_url(url), "Not allowed to open url " + url);
}

}  // namespace
}  // namespace wm::shell
