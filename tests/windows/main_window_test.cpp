#include "windows/main_window.h"
#include "overlay/chords.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include <cstdlib>

#include "overlay/overlay_services.h"
#include "windows/main_window_fake.h"
#include "windows/window_commands.h"

namespace {

using wm::testing::FakeApp;
using wm::testing::make_monitor;
using namespace wm::shell;
using Calls = std::vector<std::string>;

TEST(MainWindowOptions, AreTheFrameOfTheMainPage) {
  const auto o = wm::main_window_options();
  EXPECT_EQ(o.label, "main");
  EXPECT_EQ(o.url, "/");
  EXPECT_EQ(o.title, "Wickmere");
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 860);
  EXPECT_EQ(o.min_width, 328);
  EXPECT_EQ(o.min_height, 420);
  EXPECT_TRUE(o.center);
  EXPECT_FALSE(o.x.has_value());
  EXPECT_FALSE(o.decorations);
  EXPECT_FALSE(o.shadow);
  EXPECT_TRUE(o.transparent);
  EXPECT_TRUE(o.always_on_top);
  EXPECT_FALSE(o.skip_taskbar);
  EXPECT_TRUE(o.resizable);
  EXPECT_TRUE(o.visible);
  EXPECT_TRUE(o.focus);
}

struct SetupCase {
  const char* name;
  std::optional<std::string> saved;
  std::vector<Monitor> monitors;
  Calls changes;  // what set-up did to the window, in order
  Position final_position;
  Size final_size;
};
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class MainWindowSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(MainWindowSetup, RestoresAndFits) {
  const auto& c = GetParam();
  FakeApp app;
  app.monitors = c.monitors;
  ASSERT_EQ(wm::main_window_setup_with(app, c.saved), std::nullopt);
  auto w = app.window("main");
  EXPECT_EQ(w->changes(), c.changes);
  EXPECT_EQ(w->position.x, c.final_position.x);
  EXPECT_EQ(w->position.y, c.final_position.y);
  EXPECT_EQ(w->size.width, c.final_size.width);
  EXPECT_EQ(w->size.height, c.final_size.height);
}

const Monitor kTall = make_monitor(0, 0, 1920, 1080, Rect{{0, 0}, {1920, 1040}});
const Monitor kLow = make_monitor(0, 0, 1366, 768, Rect{{0, 0}, {1366, 728}});
const Monitor kRight = make_monitor(1920, 0, 1920, 1080, Rect{{1920, 0}, {1920, 1040}});

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowSetup,
    ::testing::Values(
        SetupCase{"nothing_saved_fits", std::nullopt, {kTall}, {}, {640, 90}, {640, 860}},
        SetupCase{"nothing_saved_low_screen",
                  std::nullopt,
                  {kLow},
                  {"set_size 640x728", "set_position 363,0"},
                  {363, 0},
                  {640, 728}},
        SetupCase{"saved_on_screen",
                  R"({"x":100,"y":50,"width":700,"height":900})",
                  {kTall},
                  {"set_size 700x900", "set_position 100,50", "set_size 700x900", "set_position 100,50"},
                  {100, 50},
                  {700, 900}},
        SetupCase{"saved_on_second_monitor",
                  "[2000, 40, 700, 900]",
                  {kTall, kRight},
                  {"set_size 700x900", "set_position 2000,40", "set_size 700x900", "set_position 2000,40"},
                  {2000, 40},
                  {700, 900}},
        SetupCase{"saved_on_removed_monitor_keeps_centre",
                  R"({"x":2000,"y":40,"width":700,"height":900})",
                  {kTall},
                  {"set_size 700x900", "set_size 700x900"},
                  {640, 90},
                  {700, 900}},
        SetupCase{"right_edge_on_monitor_left_edge_is_off_screen",
                  R"({"x":-700,"y":40,"width":700,"height":900})",
                  {kTall},
                  {"set_size 700x900", "set_size 700x900"},
                  {640, 90},
                  {700, 900}},
        SetupCase{"width_199_ignored_whole",
                  R"({"x":100,"y":50,"width":199,"height":900})",
                  {kTall},
                  {},
                  {640, 90},
                  {640, 860}},
        SetupCase{"invalid_record_ignored",
                  R"({"x":100,"x":101,"y":50,"width":700,"height":900})",
                  {kTall},
                  {},
                  {640, 90},
                  {640, 860}},
        SetupCase{"extra_key_used",
                  R"({"x":100,"y":50,"width":700,"height":900,"maximized":true})",
                  {kTall},
                  {"set_size 700x900", "set_position 100,50", "set_size 700x900", "set_position 100,50"},
                  {100, 50},
                  {700, 900}},
        SetupCase{"saved_larger_than_work_area",
                  R"({"x":300,"y":200,"width":2500,"height":1500})",
                  {kTall},
                  {"set_size 2500x1500", "set_position 300,200", "set_size 2500x1500", "set_position 300,200",
                   "set_size 1920x1040", "set_position 0,0"},
                  {0, 0},
                  {1920, 1040}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindowSetup, UnlistableMonitorsMeanSizeOnly) {
  FakeApp app;
  app.monitors_fail = true;
  ASSERT_EQ(wm::main_window_setup_with(app, R"({"x":100,"y":50,"width":700,"height":900})"), std::nullopt);
  EXPECT_EQ(app.window("main")->changes(), (Calls{"set_size 700x900", "set_size 700x900"}));
}

TEST(MainWindowSetup, FailedWindowOperationsAreIgnored) {
  FakeApp app;
  app.monitors = {kLow};
  // Fitting still runs after every restore step failed, and a failed resize does not stop the move.
  app.create_window(wm::main_window_options());
  auto w = app.window("main");
  w->failing = {"set_size"};
  wm::restore_saved_bounds(app, *w, std::string(R"({"x":10,"y":20,"width":700,"height":900})"));
  wm::fit_window_to_work_area(*w);
  EXPECT_EQ(w->changes(), (Calls{"set_size 700x900", "set_position 10,20", "set_size 700x900",
                                 "set_position 10,20", "set_size 640x728", "set_position 10,0"}));
}

TEST(MainWindowSetup, NoFittingWithoutMonitorOrGeometry) {
  for (const char* failing : {"current_monitor", "outer_position", "outer_size"}) {
    FakeApp app;
    app.monitors = {kLow};
    app.create_window(wm::main_window_options());
    auto w = app.window("main");
    w->failing = {failing};
    wm::fit_window_to_work_area(*w);
    EXPECT_TRUE(w->changes().empty()) << failing;
  }
}

TEST(MainWindowSetup, CreationFailureIsTheSetupError) {
  FakeApp app;
  app.create_error = "no display";
  EXPECT_EQ(wm::main_window_setup_with(app, std::nullopt), std::optional<std::string>("no display"));
}

// A chord pressed while the target window is in front, as the keyboard observer reports it.
void press_chord() {
  namespace ov = wm::overlay;
  ov::set_trigger_chords({ov::KeyChord{0x4B, false, false, false}});
  ov::set_hook_foreground_target(7);
  ov::trigger_engine().key_down(0x4B, 7);
  ov::trigger_engine().key_up(0x4B);
}

// The hook's slot is filled once per process, so this runs in a fresh one.
void trigger_reaches_the_first_app_only() {
  FakeApp app;
  if (wm::main_window_setup_with(app, std::nullopt)) std::_Exit(2);
  press_chord();
  if (app.emitted.size() != 1 || app.emitted[0].first != "overlay-trigger" ||
      !app.emitted[0].second.is_null())
    std::_Exit(3);
  FakeApp other;
  if (wm::main_window_setup_with(other, std::nullopt)) std::_Exit(2);
  press_chord();
  if (app.emitted.size() != 2 || !other.emitted.empty()) std::_Exit(4);
  std::_Exit(0);
}

TEST(MainWindowSetup, TriggerCallbackEmitsOverlayTriggerFromTheFirstSetup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(trigger_reaches_the_first_app_only(), ::testing::ExitedWithCode(0), "");
}

struct EventCase {
  const char* name;
  const char* label;
  WindowEventKind kind;
  std::optional<int> exit_code;
};
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class MainWindowEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(MainWindowEvents, OnlyClosingMainEndsTheProgram) {
  const auto& c = GetParam();
  FakeApp app;
  WindowOptions o;
  o.label = c.label;
  app.create_window(o);
  wm::on_window_event(app, *app.window(c.label), WindowEvent{c.kind});
  EXPECT_EQ(app.exit_code, c.exit_code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowEvents,
    ::testing::Values(EventCase{"main_close", "main", WindowEventKind::CloseRequested, 0},
                      EventCase{"widget_close", "widget-campaign-hud", WindowEventKind::CloseRequested,
                                std::nullopt},
                      EventCase{"main_moved", "main", WindowEventKind::Moved, std::nullopt},
                      EventCase{"main_destroyed", "main", WindowEventKind::Destroyed, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(WindowShowMain, ShowsWithoutRestoringOrFocusing) {
  wm::CommandTable table;
  wm::register_window_commands(table);
  const auto* entry = table.find("window_show_main");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->runs, wm::Runs::MainThread);

  struct Case {
    const char* name;
    bool has_main;
    std::set<std::string> failing;
    Calls calls;
  };
  for (const auto& c : {Case{"visible_or_minimized", true, {}, {"show"}},
                        Case{"show_fails", true, {"show"}, {"show"}}, Case{"no_main", false, {}, {}}}) {
    FakeApp app;
    if (c.has_main) app.create_window(wm::main_window_options());
    WindowOptions widget;
    widget.label = "widget-foo";
    app.create_window(widget);
    if (c.has_main) app.window("main")->failing = c.failing;
    const std::string label = "main";
    wm::Args args("window_show_main", json::object(), false);
    wm::CommandContext ctx{app, label, args};
    const auto answer = entry->handler(ctx);
    EXPECT_TRUE(answer.ok) << c.name;
    EXPECT_TRUE(answer.value.is_null()) << c.name;
    if (c.has_main) {
      EXPECT_EQ(app.window("main")->calls, c.calls) << c.name;
    }
    EXPECT_TRUE(app.window("widget-foo")->calls.empty()) << c.name;
  }
}

TEST(SecondLaunch, ShowsRestoresAndFocusesEachBestEffort) {
  struct Case {
    const char* name;
    std::set<std::string> failing;
  };
  for (const auto& c :
       {Case{"all_work", {}}, Case{"show_fails", {"show"}}, Case{"restore_fails", {"unminimize"}},
        Case{"all_fail", {"show", "unminimize", "set_focus"}}}) {
    FakeApp app;
    app.create_window(wm::main_window_options());
    app.window("main")->failing = c.failing;
    wm::on_second_launch(app, {"--ignored", "args"}, "/some/folder");
    EXPECT_EQ(app.window("main")->calls, (Calls{"show", "unminimize", "set_focus"})) << c.name;
  }
}

TEST(SecondLaunch, BeforeTheMainWindowExistsDoesNothing) {
  FakeApp app;
  wm::on_second_launch(app, {}, "/");
  EXPECT_EQ(app.creations, 0);
}

}  // namespace
