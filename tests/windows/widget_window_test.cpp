#include "windows/widget_window.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "overlay/fake_window_system.h"
#include "overlay/overlay_commands.h"
#include "windows/main_window_fake.h"
#include "windows/window_commands.h"

namespace {

using wm::WidgetWindowRequest;
using wm::WindowInfo;
using wm::testing::FakeApp;
using wm::testing::make_monitor;
using namespace wm::shell;
using Calls = std::vector<std::string>;

TEST(WidgetWindowOptions, FloatUnfocusedOutOfTheTaskbar) {
  const auto o = wm::widget_window_options({"widget-campaign-hud", "campaign-hud", {}, {}});
  EXPECT_EQ(o.label, "widget-campaign-hud");
  EXPECT_EQ(o.url, "widget?widget=campaign-hud");
  EXPECT_EQ(o.title, "Wickmere");
  EXPECT_EQ(o.width, 380);
  EXPECT_EQ(o.height, 190);
  EXPECT_TRUE(o.center);
  EXPECT_TRUE(o.resizable);
  EXPECT_FALSE(o.decorations);
  EXPECT_TRUE(o.transparent);
  EXPECT_TRUE(o.always_on_top);
  EXPECT_TRUE(o.skip_taskbar);
  EXPECT_FALSE(o.shadow);
  EXPECT_FALSE(o.focus);
  EXPECT_TRUE(o.visible);
}

TEST(WidgetWindowOptions, SizeAndPageByKind) {
  struct Case {
    const char* kind;
    wm::LogicalSize size;
    const char* page;
  };
  for (const auto& c : {Case{"campaign-hud", {380, 190}, "widget?widget=campaign-hud"},
                        Case{"Campaign-hud", {320, 260}, "widget?widget=Campaign-hud"},
                        Case{"foo", {320, 260}, "widget?widget=foo"}, Case{"", {320, 260}, "widget?widget="},
                        Case{"a&b=c", {320, 260}, "widget?widget=a%26b%3Dc"},
                        Case{"x#frag?q", {320, 260}, "widget?widget=x%23frag%3Fq"},
                        Case{"two words/..", {320, 260}, "widget?widget=two%20words%2F.."},
                        Case{"100%", {320, 260}, "widget?widget=100%25"},
                        Case{"zoné", {320, 260}, "widget?widget=zon%C3%A9"}}) {
    EXPECT_EQ(wm::widget_size(c.kind), c.size) << c.kind;
    EXPECT_EQ(wm::widget_page(c.kind), c.page) << c.kind;
  }
}

TEST(SavedCoordinate, TruncatesTowardZeroAndClamps) {
  struct Case {
    double in;
    int32_t out;
  };
  for (const auto& c : {Case{116.9, 116}, Case{-116.9, -116}, Case{0.0, 0}, Case{2147483647.0, INT32_MAX},
                        Case{3e9, INT32_MAX}, Case{-3e9, INT32_MIN}, Case{1e300, INT32_MAX},
                        Case{-1e300, INT32_MIN}, Case{std::numeric_limits<double>::infinity(), INT32_MAX}})
    EXPECT_EQ(wm::saved_coordinate(c.in), c.out) << c.in;
}

WindowInfo game_at(int32_t x, int32_t y, int32_t w, int32_t h) {
  return WindowInfo{42, "Path of Exile 2", {x, y, w, h}};
}

struct TargetCase {
  const char* name;
  WidgetWindowRequest request;
  std::optional<WindowInfo> game;
  std::optional<Position> expected;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class WidgetTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(WidgetTarget, SavedThenBesideTheGameThenNone) {
  const auto& c = GetParam();
  const auto target = wm::widget_target(c.request, c.game);
  ASSERT_EQ(target.has_value(), c.expected.has_value());
  if (target) {
    EXPECT_EQ(target->x, c.expected->x);
    EXPECT_EQ(target->y, c.expected->y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidgetTarget,
    ::testing::Values(
        TargetCase{"saved_wins",
                   {"widget-campaign-hud", "campaign-hud", 10.7, -3.2},
                   game_at(100, 50, 1920, 1080),
                   Position{10, -3}},
        TargetCase{"beside_game",
                   {"widget-campaign-hud", "campaign-hud", {}, {}},
                   game_at(100, 50, 1920, 1080),
                   Position{116, 482}},
        TargetCase{"x_without_y_is_not_saved",
                   {"widget-campaign-hud", "campaign-hud", 500.0, {}},
                   game_at(100, 50, 1920, 1080),
                   Position{116, 482}},
        TargetCase{"division_truncates_toward_zero",
                   {"widget-campaign-hud", "campaign-hud", {}, {}},
                   game_at(0, 0, 100, -7),
                   Position{16, -2}},
        TargetCase{"game_near_max_does_not_overflow",
                   {"widget-campaign-hud", "campaign-hud", {}, {}},
                   game_at(INT32_MAX - 4, INT32_MAX - 10, 100, INT32_MAX),
                   Position{INT32_MAX, INT32_MAX}},
        TargetCase{"no_game", {"widget-campaign-hud", "campaign-hud", {}, {}}, std::nullopt, std::nullopt},
        TargetCase{"other_kind_ignores_game",
                   {"widget-foo", "foo", {}, {}},
                   game_at(100, 50, 1920, 1080),
                   std::nullopt},
        TargetCase{"other_kind_saved", {"widget-foo", "foo", 5.0, 6.0}, std::nullopt, Position{5, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WantsGameWindow, OnlyTheHeadsUpWithoutASavedPosition) {
  EXPECT_TRUE(wm::wants_game_window({"l", "campaign-hud", {}, {}}));
  EXPECT_TRUE(wm::wants_game_window({"l", "campaign-hud", {}, 3.0}));
  EXPECT_FALSE(wm::wants_game_window({"l", "campaign-hud", 1.0, 3.0}));
  EXPECT_FALSE(wm::wants_game_window({"l", "foo", {}, {}}));
}

class CreateWidgetWindow : public ::testing::Test {
 protected:
  FakeApp app;
  wm::OverlayState overlay;

  Answer create(WidgetWindowRequest r, std::optional<WindowInfo> game = std::nullopt) {
    return wm::create_widget_window(app, r, overlay, game);
  }
};

TEST_F(CreateWidgetWindow, UnplacedWidgetStaysCentred) {
  ASSERT_TRUE(create({"widget-foo", "foo", {}, {}}).ok);
  auto w = app.window("widget-foo");
  EXPECT_EQ(w->options().url, "widget?widget=foo");
  EXPECT_TRUE(w->changes().empty());
  EXPECT_EQ(w->position.x, 800);  // (1920 - 320) / 2
}

TEST_F(CreateWidgetWindow, SavedPositionOnAMonitorIsUsed) {
  ASSERT_TRUE(create({"widget-campaign-hud", "campaign-hud", 300.0, 400.0}).ok);
  EXPECT_EQ(app.window("widget-campaign-hud")->changes(), (Calls{"set_position 300,400"}));
}

TEST_F(CreateWidgetWindow, OverlapByOnePixelCounts) {
  // 380 wide: the right edge lies one pixel inside the monitor.
  ASSERT_TRUE(create({"widget-campaign-hud", "campaign-hud", -379.0, 0.0}).ok);
  EXPECT_EQ(app.window("widget-campaign-hud")->changes(), (Calls{"set_position -379,0"}));
}

TEST_F(CreateWidgetWindow, PositionOffEveryMonitorKeepsCentre) {
  ASSERT_TRUE(create({"widget-campaign-hud", "campaign-hud", -380.0, 0.0}).ok);
  ASSERT_TRUE(create({"widget-foo", "foo", 5000.0, 100.0}).ok);
  EXPECT_TRUE(app.window("widget-campaign-hud")->changes().empty());
  EXPECT_TRUE(app.window("widget-foo")->changes().empty());
}

TEST_F(CreateWidgetWindow, HeadsUpGoesBesideTheGame) {
  ASSERT_TRUE(create({"widget-campaign-hud", "campaign-hud", {}, {}}, game_at(100, 50, 1920, 1080)).ok);
  EXPECT_EQ(app.window("widget-campaign-hud")->changes(), (Calls{"set_position 116,482"}));
}

TEST_F(CreateWidgetWindow, UnreadableMonitorsStopPlacing) {
  app.monitors_fail = true;
  ASSERT_TRUE(create({"widget-foo", "foo", 10.0, 10.0}).ok);
  EXPECT_TRUE(app.window("widget-foo")->changes().empty());
}

TEST_F(CreateWidgetWindow, UnreadableSizeCountsAsOnePixel) {
  app.new_windows_failing = {"outer_size"};
  // 320 wide, x = -300 would reach onto the monitor; a 1x1 window there does not.
  ASSERT_TRUE(create({"widget-foo", "foo", -300.0, 0.0}).ok);
  ASSERT_TRUE(create({"widget-bar", "bar", -0.5, 0.0}).ok);
  EXPECT_TRUE(app.window("widget-foo")->changes().empty());
  EXPECT_EQ(app.window("widget-bar")->changes(), (Calls{"set_position 0,0"}));
}

TEST_F(CreateWidgetWindow, ScaleChangeOnTheMoveRestoresTheLogicalSize) {
  app.monitors = {make_monitor(0, 0, 1920, 1080, Rect{{0, 0}, {1920, 1040}}, 1.0),
                  make_monitor(1920, 0, 3840, 2160, Rect{{1920, 0}, {3840, 2160}}, 2.0)};
  ASSERT_TRUE(create({"widget-campaign-hud", "campaign-hud", 2000.0, 100.0}).ok);
  auto w = app.window("widget-campaign-hud");
  EXPECT_EQ(w->changes(), (Calls{"set_position 2000,100", "set_size 760x380", "set_position 2000,100"}));
}

TEST_F(CreateWidgetWindow, SameScaleNeedsOneMove) {
  app.monitors = {make_monitor(0, 0, 1920, 1080, 1.0), make_monitor(1920, 0, 1920, 1080, 1.0)};
  ASSERT_TRUE(create({"widget-foo", "foo", 2000.0, 100.0}).ok);
  EXPECT_EQ(app.window("widget-foo")->changes(), (Calls{"set_position 2000,100"}));
}

TEST_F(CreateWidgetWindow, ClickThroughAppliesToTheNewWindow) {
  overlay.set_click_through(true);
  overlay.set_capture_hidden(true);  // the fake's windows have no native handle: nothing is asked
  ASSERT_TRUE(create({"widget-foo", "foo", {}, {}}).ok);
  EXPECT_EQ(app.window("widget-foo")->changes(), (Calls{"set_ignore_cursor_events true"}));
}

TEST_F(CreateWidgetWindow, WindowOperationFailuresAreIgnored) {
  overlay.set_click_through(true);
  app.new_windows_failing = {"set_ignore_cursor_events", "set_position", "scale_factor"};
  const auto answer = create({"widget-foo", "foo", 10.0, 10.0});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(app.window("widget-foo")->changes(),
            (Calls{"set_position 10,10", "set_ignore_cursor_events true"}));
}

TEST_F(CreateWidgetWindow, ExistingLabelChangesNothing) {
  ASSERT_TRUE(create({"widget-foo", "foo", {}, {}}).ok);
  auto first = app.window("widget-foo");
  const auto answer = create({"widget-foo", "campaign-hud", 100.0, 100.0});
  EXPECT_TRUE(answer.ok);
  EXPECT_TRUE(answer.value.is_null());
  EXPECT_EQ(app.creations, 1);
  EXPECT_EQ(app.window("widget-foo"), first);
  EXPECT_TRUE(first->changes().empty());
}

TEST_F(CreateWidgetWindow, CreationErrorIsTheAnswer) {
  app.create_error = "label already in use";
  const auto answer = create({"widget-foo", "foo", {}, {}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "label already in use");
}

}  // namespace

namespace {

// Main-thread work waits in a queue until the test thread, standing in for the main loop, runs it.
class QueuedMainApp : public FakeApp {
 public:
  void run_on_main(std::function<void()> work) override {
    std::lock_guard l(mutex);
    queue.push_back(std::move(work));
  }
  void pump_until(const std::atomic<bool>& done) {
    while (!done) {
      std::function<void()> work;
      {
        std::lock_guard l(mutex);
        if (!queue.empty()) {
          work = std::move(queue.front());
          queue.pop_front();
        }
      }
      if (work) work();
      std::this_thread::yield();
    }
  }
  std::mutex mutex;
  std::deque<std::function<void()>> queue;
};

Answer run_command(App& app, const char* name, const json& args) {
  wm::CommandTable table;
  wm::register_window_commands(table);
  const auto* entry = table.find(name);
  if (!entry) return Answer::failure("missing");
  const std::string label = "main";
  wm::Args decoded(name, args, false);
  wm::CommandContext ctx{app, label, decoded};
  try {
    return entry->handler(ctx);
  } catch (const wm::ArgError& e) {
    return Answer::failure(e.what());
  }
}

TEST(CreateWidgetWindowCommand, RunsAsATaskAndBuildsOnTheMainThread) {
  // The real desktop may show another test's stand-in for the game at this moment: this case is
  // about no game window at all.
  wm::testing::FakeWindowSystem desktop;
  wm::use_window_system(&desktop);
  wm::CommandTable table;
  wm::register_window_commands(table);
  ASSERT_NE(table.find("create_widget_window"), nullptr);
  EXPECT_EQ(table.find("create_widget_window")->runs, wm::Runs::Task);

  QueuedMainApp app;
  auto overlay = std::make_shared<wm::OverlayState>();
  overlay->set_click_through(true);
  app.states().manage(overlay);
  std::atomic<bool> done{false};
  Answer answer;
  std::thread worker([&] {
    answer = run_command(
        app, "create_widget_window",
        {{"label", "widget-campaign-hud"}, {"widget", "campaign-hud"}, {"x", 12.9}, {"y", nullptr}});
    done = true;
  });
  app.pump_until(done);
  worker.join();
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_TRUE(answer.value.is_null());
  auto w = app.window("widget-campaign-hud");
  EXPECT_EQ(w->options().width, 380);
  // y is null: no saved position, and without a game window the heads-up stays centred.
  EXPECT_EQ(w->changes(), (Calls{"set_ignore_cursor_events true"}));
  wm::use_window_system(nullptr);
}

TEST(CreateWidgetWindowCommand, BadArgumentsFailWithTheDecoderText) {
  FakeApp app;
  for (const json& args : {json{{"widget", "foo"}}, json{{"label", "widget-foo"}, {"widget", 3}},
                           json{{"label", "widget-foo"}, {"widget", "foo"}, {"x", "10"}}}) {
    const auto answer = run_command(app, "create_widget_window", args);
    EXPECT_FALSE(answer.ok) << args.dump();
    EXPECT_NE(answer.error.find("for command `create_widget_window`"), std::string::npos) << answer.error;
  }
  EXPECT_EQ(app.creations, 0);
}

}  // namespace
