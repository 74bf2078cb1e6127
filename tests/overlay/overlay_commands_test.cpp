// The overlay commands over a fake desktop: status, attach and detach, the in-front rule, trigger
// chord decoding and the game's files under a temporary Documents folder.
#include "overlay/overlay_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_registry.h"
#include "core/dispatcher.h"
#include "overlay/checks.h"
#include "overlay/fake_window_system.h"
#include "overlay/game_files.h"
#include "shell/plugin_ipc.h"
#include "windows/main_window_fake.h"

namespace {

using wm::OverlayState;
using wm::shell::Answer;
using wm::shell::json;
using wm::testing::FakeWindowSystem;
namespace ov = wm::overlay;

constexpr uint32_t kOwn = 500, kGamePid = 600, kOtherPid = 700;

class OverlayCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ov::reset_game_above_us_cache();
    wm::use_window_system(&ws);
    app.states().manage(state);
    wm::shell::WindowOptions main;
    main.label = "main";
    app.create_window(main);
    ws.windows = {{10, "Path of Exile 2", {1, 2, 3, 4}, kGamePid},
                  {20, "Editor", {}, kOtherPid},
                  {30, "Wickmere", {}, kOwn}};
    ws.exes = {{kGamePid, "C:\\PoE2\\PathOfExile_x64.exe"}, {kOtherPid, "/usr/bin/editor"}};
  }
  void TearDown() override {
    wm::use_window_system(nullptr);
    ov::set_hook_foreground_target(0);
    ov::reset_game_above_us_cache();
  }
  // Sends a page message as the main window would, through the dispatcher.
  Answer call(const std::string& body) {
    auto envelope = wm::shell::parse_envelope(body);
    if (!envelope.ok()) return Answer::failure(envelope.error);
    wm::shell::Call c;
    c.name = envelope.value->cmd;
    c.args = envelope.value->args;
    c.window_label = "main";
    const auto* entry = table.find(c.name);
    if (!entry) return Answer::failure("Command " + c.name + " not found");
    return wm::run_command(*entry, app, c);
  }
  json status() {
    auto a = call(R"({"cmd":"get_overlay_status"})");
    EXPECT_TRUE(a.ok) << a.error;
    return a.value;
  }

  wm::CommandTable table = wm::make_command_table();
  FakeWindowSystem ws;
  wm::testing::FakeApp app;
  std::shared_ptr<OverlayState> state = std::make_shared<OverlayState>();
};

TEST_F(OverlayCommands, AttachReportsTheGameUntilItClosesAndDetachLetsGo) {
  EXPECT_EQ(
      status().dump(),
      R"({"attached":false,"clickThrough":false,"gameRunning":true,"standalone":false,"transparent":true,"gameElevated":false})");
  auto attached = call(R"({"cmd":"attach_to_game"})");
  ASSERT_TRUE(attached.ok) << attached.error;
  EXPECT_EQ(attached.value.dump(),
            R"({"hwnd":10,"title":"Path of Exile 2","rect":{"x":1,"y":2,"width":3,"height":4}})");
  EXPECT_EQ(ov::trigger_engine().target(), 10);
  ws.above = {{kGamePid, true}};
  EXPECT_TRUE(status()["attached"].get<bool>());
  EXPECT_TRUE(status()["gameElevated"].get<bool>());
  ws.above.clear();  // kept per window: the game is not asked again
  EXPECT_TRUE(status()["gameElevated"].get<bool>());

  // The game closes: nothing attached and not running, but the handle stays until detach.
  ws.windows.erase(ws.windows.begin());
  auto s = status();
  EXPECT_FALSE(s["attached"].get<bool>());
  EXPECT_FALSE(s["gameRunning"].get<bool>());
  EXPECT_FALSE(s["gameElevated"].get<bool>());
  EXPECT_EQ(state->attached(), std::optional<int64_t>(10));
  EXPECT_EQ(call(R"({"cmd":"focus_game"})").value, json(false));

  EXPECT_TRUE(call(R"({"cmd":"detach_from_game"})").ok);
  EXPECT_FALSE(state->attached().has_value());
  EXPECT_EQ(ov::trigger_engine().target(), 0);
  auto missing = call(R"({"cmd":"attach_to_game"})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "Path of Exile 2 window not found");
}

TEST_F(OverlayCommands, TheActiveGameChangesOnlyWhatIsSearchedNext) {
  ASSERT_TRUE(call(R"({"cmd":"attach_to_game"})").ok);
  ASSERT_TRUE(call(R"({"cmd":"set_active_game","args":{"game":"poe1"}})").ok);
  EXPECT_TRUE(status()["attached"].get<bool>());  // the second game's window stays attached
  EXPECT_EQ(call(R"({"cmd":"find_game_window"})").value, json(nullptr));
  call(R"({"cmd":"detach_from_game"})");
  EXPECT_EQ(call(R"({"cmd":"attach_to_game"})").error, "Path of Exile window not found");
}

TEST_F(OverlayCommands, FocusGameAndClickThrough) {
  EXPECT_EQ(call(R"({"cmd":"focus_game"})").value, json(false));  // nothing attached
  EXPECT_EQ(ws.active, 0);
  call(R"({"cmd":"attach_to_game"})");
  EXPECT_EQ(call(R"({"cmd":"focus_game"})").value, json(true));
  EXPECT_EQ(ws.active, 10);

  EXPECT_TRUE(call(R"({"cmd":"set_click_through","args":{"enabled":true}})").ok);
  EXPECT_TRUE(state->click_through());
  EXPECT_TRUE(status()["clickThrough"].get<bool>());
  app.window("main")->failing = {"set_ignore_cursor_events"};
  auto refused = call(R"({"cmd":"set_click_through","args":{"enabled":false}})");
  EXPECT_EQ(refused.error, "refused");
  EXPECT_TRUE(state->click_through());  // unchanged by a failure
}

TEST(OverlayStatus, StandaloneNeedsNoGameAndNoWindowSystem) {
  OverlayState state;
  auto s = wm::overlay_status(state, nullptr, true);
  EXPECT_TRUE(s.standalone);
  EXPECT_TRUE(s.game_running);
  EXPECT_FALSE(s.attached);
  const std::pair<std::vector<std::string>, bool> args[] = {{{"wickmere", "--no-detect"}, true},
                                                            {{"wickmere", "--no-detect=1"}, false},
                                                            {{"wickmere", "--NO-DETECT"}, false},
                                                            {{"wickmere"}, false}};
  for (const auto& [a, expected] : args) EXPECT_EQ(wm::standalone_mode(false, a), expected) << a.back();
  EXPECT_TRUE(wm::standalone_mode(true, {"wickmere"}));
}

// game_or_app_in_front: who is in front, with and without a live attached game.
TEST(GameOrAppInFront, TruthTable) {
  struct Case {
    const char* name;
    bool attached;
    bool game_alive;
    ov::WindowHandle front;
    bool without_game;
    bool expected;
  } cases[] = {
      {"no game, nothing in front", false, false, 0, false, true},
      {"no game, this program in front", false, false, 30, false, true},
      {"no game, another program in front", false, false, 20, false, false},
      {"no game, another program, without game", false, false, 20, true, true},
      {"no game, unreadable program in front", false, false, 40, false, true},
      {"no game, a window without process", false, false, 50, false, true},
      {"no game, the game's window in front", false, false, 10, false, true},
      {"game, game in front", true, true, 10, false, true},
      {"game, its other window in front", true, true, 11, false, true},
      {"game, this program in front", true, true, 30, false, true},
      {"game, nothing in front", true, true, 0, false, true},
      {"game, another program in front", true, true, 20, false, false},
      {"game, another program, without game", true, true, 20, true, false},
      {"game, unreadable program in front", true, true, 40, false, false},
      {"game closed, another program", true, false, 20, false, false},
      {"game closed, without game", true, false, 20, true, true},
  };
  for (const auto& c : cases) {
    FakeWindowSystem ws;
    ws.windows = {{11, "Path of Exile 2 launcher", {}, kGamePid},
                  {20, "Editor", {}, kOtherPid},
                  {30, "Wickmere", {}, kOwn},
                  {40, "Secret", {}, 800},
                  {50, "Bare", {}, 0}};
    if (c.game_alive) ws.windows.push_back({10, "Path of Exile 2", {}, kGamePid});
    ws.exes = {{kGamePid, "C:\\PoE2\\PathOfExile_x64.exe"}, {kOtherPid, "/usr/bin/editor"}};
    if (!c.game_alive && c.front == 10) ws.windows.push_back({10, "Path of Exile 2", {}, kGamePid});
    ws.active = c.front;
    OverlayState state;
    if (c.attached) state.set_attached(10);
    EXPECT_EQ(wm::game_or_app_in_front(state, ws, c.without_game, kOwn), c.expected) << c.name;
  }
}

TEST_F(OverlayCommands, TriggerChordsDecodeStrictlyAndAFailureKeepsThePreviousList) {
  ASSERT_TRUE(
      call(
          R"({"cmd":"set_overlay_triggers","args":{"chords":[{"vk":75,"ctrl":true,"shift":false,"alt":false},[112,false,true,false]]}})")
          .ok);
  const std::vector<ov::KeyChord> set = {{75, true, false, false}, {112, false, true, false}};
  EXPECT_EQ(ov::trigger_engine().chords(), set);

  const std::pair<const char*, const char*> bad[] = {
      {R"([{"vk":75,"ctrl":true,"shift":false}])", "missing field `alt`"},
      {R"([[75,true,false]])", "invalid length 3"},
      {R"([{"vk":-1,"ctrl":true,"shift":false,"alt":false}])", "expected u32"},
      {R"([{"vk":4294967296,"ctrl":true,"shift":false,"alt":false}])", "expected u32"},
      {R"([{"vk":1.5,"ctrl":true,"shift":false,"alt":false}])", "expected u32"},
      {R"([{"vk":75,"ctrl":1,"shift":false,"alt":false}])", "expected a boolean"},
      {R"([75])", "expected struct TriggerChord"},
      {R"({"vk":75})", "expected a sequence"},
  };
  for (const auto& [chords, text] : bad) {
    auto a = call(std::string(R"({"cmd":"set_overlay_triggers","args":{"chords":)") + chords + "}}");
    EXPECT_FALSE(a.ok) << chords;
    EXPECT_NE(a.error.find("invalid args `chords` for command `set_overlay_triggers`"), std::string::npos)
        << a.error;
    EXPECT_NE(a.error.find(text), std::string::npos) << a.error;
    EXPECT_EQ(ov::trigger_engine().chords(), set) << chords;
  }
  EXPECT_TRUE(call(R"({"cmd":"set_overlay_triggers","args":{"chords":[]}})").ok);
  EXPECT_TRUE(ov::trigger_engine().chords().empty());
  EXPECT_EQ(call(R"({"cmd":"set_overlay_triggers","args":{}})").error,
            "invalid args `chords` for command `set_overlay_triggers`: command set_overlay_triggers missing "
            "required key chords");
}

TEST_F(OverlayCommands, CaptureHidingKeepsTheFlagAndCopyTextGoesToTheShellsClipboard) {
  // The main window here has no native handle: it is skipped, and the command still answers.
  EXPECT_EQ(call(R"({"cmd":"set_capture_hidden","args":{"hidden":true}})").value, json(nullptr));
  EXPECT_TRUE(state->capture_hidden());
  EXPECT_EQ(call(R"({"cmd":"set_capture_hidden","args":{"hidden":false}})").value, json(nullptr));
  EXPECT_FALSE(state->capture_hidden());
  // The fake shell has no clipboard: its error text is the answer.
  EXPECT_EQ(call(R"({"cmd":"copy_text","args":{"text":"a"}})").error, "the clipboard is not available");
}

using wm::testing::GameFiles;

TEST_F(GameFiles, ExclusiveFullscreenReadsTheGamesConfiguration) {
  const std::string docs = root.string();
  EXPECT_FALSE(wm::game_in_exclusive_fullscreen(docs, {}, "poe2"));  // no file
  EXPECT_FALSE(wm::game_in_exclusive_fullscreen(std::nullopt, {}, "poe2"));
  write("My Games/Path of Exile 2/poe2_production_Config.ini",
        "[DISPLAY]\r\nfullscreen=true\r\nborderless_windowed_fullscreen=false\r\n");
  EXPECT_TRUE(wm::game_in_exclusive_fullscreen(docs, {}, "poe2"));
  EXPECT_TRUE(wm::game_in_exclusive_fullscreen(docs, {}, "POE1"));  // any other text is the second game
  EXPECT_TRUE(wm::game_in_exclusive_fullscreen(docs, {}, "poe1 "));
  EXPECT_FALSE(wm::game_in_exclusive_fullscreen(docs, {}, "poe1"));
  write("My Games/Path of Exile/production_Config.ini",
        "fullscreen=true\nborderless_windowed_fullscreen=TRUE\n");
  EXPECT_FALSE(wm::game_in_exclusive_fullscreen(docs, {}, "poe1"));

  // Under the compatibility layer the file sits in the prefix's own Documents folder.
  const std::string nowhere = (root / "none").string();
  EXPECT_TRUE(wm::game_in_exclusive_fullscreen(nowhere, {docs}, "poe2"));
}

}  // namespace
