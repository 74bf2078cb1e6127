/*
 * Calls handle_window_op and handle_webview_op directly, without the router, and compares both the
 * answers and the effects on fake windows. The WindowOps fixture holds one app with a main window
 * and a widget, and its op() helper sends a call and returns the single answer. The webview tests
 * build their own calls. Where FakeWindow lacks an operation, the interface's default error is the
 * expected result.
 */
#include "shell/plugin_window.h"

#include <gtest/gtest.h>

#include "plugin_fakes.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::FakeWindow;
using fake::make_call;

class WindowOps : public ::testing::Test {
 protected:
  // Both pointers share their windows with `app`, so a test can set fields on them before an op
  // and read the calls after it. `app` must be declared first, as these initializers use it.
  WindowOps() : main(app.add("main")), widget(app.add("widget-hud")) {}
  Answer op(const std::string& name, json args = json::object(), const std::string& caller = "main") {
    answers.clear();
    Call c = make_call("plugin:window|" + name, std::move(args), caller, answers);
    EXPECT_TRUE(handle_window_op(app, c)) << name;
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? Answer::failure("none") : answers[0];
  }
  FakeApp app;
  std::shared_ptr<FakeWindow> main, widget;
  std::vector<Answer> answers;
};

TEST_F(WindowOps, ActOnTheCallerOrTheNamedWindow) {
  // With no label the op acts on the caller, which is main by default.
  EXPECT_TRUE(op("hide").ok);
  EXPECT_TRUE(op("close", {{"label", "widget-hud"}}).ok);
  EXPECT_EQ(main->calls, std::vector<std::string>{"hide"});
  EXPECT_EQ(widget->calls, std::vector<std::string>{"close"});
  EXPECT_EQ(op("show", {{"label", "widget-gone"}}).error, "window widget-gone not found");
  // A label of the wrong type is an error; it does not fall back to the caller's own window.
  EXPECT_FALSE(op("show", {{"label", 7}}).ok);
}

TEST_F(WindowOps, AnswerValuesInTheirShapes) {
  main->size = {640, 860};
  // A negative x is a valid position, for instance on a monitor to the left of the main one, and
  // must keep its sign.
  main->position = {-5, 10};
  EXPECT_EQ(op("outer_size").value, json({{"width", 640}, {"height", 860}}));
  EXPECT_EQ(op("outer_position").value, json({{"x", -5}, {"y", 10}}));
  EXPECT_EQ(op("is_visible").value, true);
  EXPECT_EQ(op("is_maximized").error, "cannot tell");
  EXPECT_EQ(op("scale_factor").value, 1.0);
  // The order comes from FakeApp's map, which sorts by label.
  EXPECT_EQ(op("get_all_windows").value, json({"main", "widget-hud"}));
  const json m = op("current_monitor").value;
  EXPECT_EQ(m["workArea"]["size"], json({{"width", 1920}, {"height", 1040}}));
  EXPECT_EQ(m["scaleFactor"], 1.0);
  EXPECT_EQ(op("available_monitors").value.size(), 1u);
  // Ops the fake has no support for answer the interface's error.
  EXPECT_EQ(op("title").error, "window operation title is not supported");
}

TEST_F(WindowOps, SizesAndPositionsAreCheckedAndScaled) {
  main->scale = 2.0;
  EXPECT_TRUE(op("set_size", {{"width", 300}, {"height", 200}}).ok);
  EXPECT_EQ(main->size.width, 300u);
  // The numbers may sit directly in the arguments or under "value". Logical ones are multiplied by
  // the window's scale, so 300 at 2.0 becomes 600, while the 300 above is in physical pixels and
  // stays 300.
  EXPECT_TRUE(op("set_size", {{"value", {{"width", 300}, {"height", 200}}}, {"logical", true}}).ok);
  EXPECT_EQ(main->size.width, 600u);
  EXPECT_TRUE(op("set_size", {{"width", 1e300}, {"height", 200}}).ok);  // clamped, not wrapped
  // The upper limit is that of a signed 32-bit integer although the stored width is unsigned,
  // hence the cast.
  EXPECT_EQ(main->size.width, static_cast<uint32_t>(INT32_MAX));
  EXPECT_TRUE(op("set_position", {{"x", -100}, {"y", 50}}).ok);
  EXPECT_EQ(main->position.x, -100);
  EXPECT_TRUE(op("set_position", {{"x", 1e12}, {"y", -1e12}}).ok);  // clamped, not wrapped
  EXPECT_EQ(main->position.x, INT32_MAX);
  EXPECT_EQ(main->position.y, INT32_MIN);
  // Too large is clamped, but a size that is missing, zero, negative or given as text is refused.
  for (const json& bad : {json::object(), json{{"width", 0}, {"height", 10}},
                          json{{"width", "1"}, {"height", 1}}, json{{"width", -4}, {"height", 10}}})
    EXPECT_FALSE(op("set_size", bad).ok) << bad.dump();
  // Both coordinates are required; a missing y is not taken as 0.
  EXPECT_FALSE(op("set_position", {{"x", 1}}).ok);
}

TEST_F(WindowOps, FlagsNeedABoolean) {
  EXPECT_TRUE(op("set_ignore_cursor_events", {{"label", "widget-hud"}, {"value", true}}).ok);
  EXPECT_TRUE(widget->ignoring);
  // The text "yes" is not turned into true, and a missing value below is not taken as false.
  EXPECT_FALSE(op("set_ignore_cursor_events", {{"value", "yes"}}).ok);
  EXPECT_FALSE(op("set_always_on_top", json::object()).ok);
}

TEST_F(WindowOps, UnknownOpsAreLeftToTheRouter) {
  Call c = make_call("plugin:window|fly", json::object(), "main", answers);
  EXPECT_FALSE(handle_window_op(app, c));
  Call gone = make_call("plugin:window|fly", {{"label", "nobody"}}, "main", answers);
  // The op is unknown and so is the window, yet the result is still false and not a "window not
  // found" answer, so the op's name has to be judged before the target is looked up.
  EXPECT_FALSE(handle_window_op(app, gone));
  EXPECT_TRUE(answers.empty());
}

TEST(WebviewOps, ZoomIsCheckedAndNamesItsWindow) {
  FakeApp app;
  app.add("main");
  std::vector<Answer> answers;
  // Zoom must be a number above zero, so a missing value, 0, -1 and the text "2" each get an
  // error.
  for (const json& bad : {json::object(), json{{"value", 0}}, json{{"value", -1}}, json{{"value", "2"}}}) {
    Call c = make_call("plugin:webview|set_webview_zoom", bad, "main", answers);
    ASSERT_TRUE(handle_webview_op(app, c));
    EXPECT_FALSE(answers.back().ok) << bad.dump();
  }
  Call ok = make_call("plugin:webview|set_webview_zoom", {{"value", 1.25}}, "main", answers);
  ASSERT_TRUE(handle_webview_op(app, ok));
  // The fake window cannot zoom: the interface's default error comes back, not a success.
  EXPECT_EQ(answers.back().error, "window operation set_zoom is not supported");
}

TEST(WebviewOps, AWidgetReadsOnlyItsOwnWebView) {
  FakeApp app;
  app.add("main");
  app.add("widget-hud");
  std::vector<Answer> answers;
  Call own = make_call("plugin:webview|webview_size", json::object(), "widget-hud", answers);
  ASSERT_TRUE(handle_webview_op(app, own));
  EXPECT_TRUE(answers.back().ok) << answers.back().error;
  Call other = make_call("plugin:webview|webview_size", {{"label", "main"}}, "widget-hud", answers);
  ASSERT_TRUE(handle_webview_op(app, other));
  // The handler makes this check itself, as no router is involved here, and it compares the
  // caller's label with the target's.
  EXPECT_EQ(answers.back().error, "Command plugin:webview|webview_size not allowed by ACL on window main");
}

}  // namespace
}  // namespace wm::shell
