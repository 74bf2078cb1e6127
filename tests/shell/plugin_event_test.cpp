/*
 * Checks event delivery at three levels: the hub that remembers which window listens to which
 * event, the plugin:event ops that drive it, and the JSON messages made for pages. The op tests
 * build a Call with make_call, pass it to handle_event_op and read the answer from a shared
 * vector, while FakeApp records what was emitted. Later checks build on the state left by earlier
 * ones, so their order matters.
 */
#include "shell/plugin_event.h"

#include <gtest/gtest.h>

#include "plugin_fakes.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::make_call;

TEST(EventHub, RoutesToListeningWindowsOnly) {
  EventHub hub;
  const auto a = hub.listen("main", "tm-theme-changed", std::nullopt);
  hub.listen("main", "tm-theme-changed", std::nullopt);  // a second listener in the same window
  hub.listen("widget-hud", "tm-theme-changed", std::nullopt);
  hub.listen("widget-hud", "other", std::nullopt);
  EXPECT_EQ(hub.recipients("tm-theme-changed", std::nullopt),
            (std::vector<std::string>{"main", "widget-hud"}));
  EXPECT_EQ(hub.recipients("tm-theme-changed", "widget-hud"), (std::vector<std::string>{"widget-hud"}));
  EXPECT_TRUE(hub.recipients("nobody-listens", std::nullopt).empty());
  // The id belongs to a listener of main, so giving it with another window's label must fail and
  // leave that listener in place.
  EXPECT_FALSE(hub.unlisten("widget-hud", "tm-theme-changed", a));  // not its listener
  EXPECT_TRUE(hub.unlisten("main", "tm-theme-changed", a));
  // main is still a recipient because its second listener remains; unlisten removes one id, not
  // the whole window.
  EXPECT_EQ(hub.recipients("tm-theme-changed", "main"), (std::vector<std::string>{"main"}));
  hub.forget_window("widget-hud");
  EXPECT_TRUE(hub.recipients("other", std::nullopt).empty());
}

TEST(EventOps, ListenEmitAndReady) {
  FakeApp app;
  EventHub hub;
  std::vector<std::string> ready;
  std::vector<Answer> answers;
  auto run = [&](const char* op, json args, const char* window = "main") {
    Call c = make_call(std::string("plugin:event|") + op, std::move(args), window, answers);
    EXPECT_TRUE(handle_event_op(
        app, hub, [&](const std::string& l) { ready.push_back(l); }, c));
    return answers.back();
  };
  const Answer id = run("listen", {{"event", "tm-campaign-hud"}});
  ASSERT_TRUE(id.ok);
  EXPECT_TRUE(id.value.is_number_unsigned());
  EXPECT_TRUE(run("emit", {{"event", "tm-campaign-hud"}, {"payload", {{"act", 2}}}}).ok);
  EXPECT_TRUE(run("emit_to", {{"target", "widget-hud"}, {"event", "x"}}).ok);
  ASSERT_EQ(app.emitted.size(), 2u);
  EXPECT_EQ(app.emitted[0].to, "*");
  EXPECT_EQ(app.emitted[0].payload, json({{"act", 2}}));
  EXPECT_EQ(app.emitted[1].to, "widget-hud");
  // An event sent without a payload goes out with null instead of being refused.
  EXPECT_TRUE(app.emitted[1].payload.is_null());
  EXPECT_TRUE(run("unlisten", {{"event", "tm-campaign-hud"}, {"eventId", id.value}}).ok);
  EXPECT_TRUE(run("ready", json::object(), "widget-hud").ok);
  EXPECT_EQ(ready, std::vector<std::string>{"widget-hud"});
  // Bad names and missing parts are refused before anything is registered or sent.
  for (const json& bad :
       {json::object(), json{{"event", ""}}, json{{"event", "has space"}}, json{{"event", 5}}})
    EXPECT_FALSE(run("emit", bad).ok) << bad.dump();
  EXPECT_FALSE(run("emit_to", {{"event", "x"}}).ok);
  EXPECT_FALSE(run("unlisten", {{"event", "x"}}).ok);
  // Still the two events from above, so none of the refused calls reached the app.
  EXPECT_EQ(app.emitted.size(), 2u);
}

TEST(EventMessage, HasTheBridgesShape) {
  EXPECT_EQ(event_message("e", 1, std::nullopt), json({{"kind", "event"}, {"event", "e"}, {"payload", 1}}));
  // The target key is there when a target is given; the exact comparison above shows it is left
  // out otherwise.
  EXPECT_EQ(event_message("e", nullptr, "main")["target"], "main");
  EXPECT_EQ(channel_message(4, "m"), json({{"kind", "channel"}, {"id", 4}, {"message", "m"}}));
}

}  // namespace
}  // namespace wm::shell
