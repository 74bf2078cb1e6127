// The overlay commands on a real display with the fake game: attach, status, the game closing,
// and the running game's log inside its compatibility prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/command_registry.h"
#include "core/dispatcher.h"
#include "overlay/linux/fake_game.h"
#include "overlay/overlay_commands.h"
#include "windows/main_window_fake.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

using wm::shell::Answer;
using wm::shell::json;
using wm::testing::DesktopLock;
using wm::testing::eventually;
using wm::testing::FakeGame;
using wm::testing::FakeGameOptions;

class CommandsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(wm::overlay_window_system(), nullptr);
    app.states().manage(state);
  }
  Answer call(const char* name, json args = json::object()) {
    wm::shell::Call c;
    c.name = name;
    c.args = std::move(args);
    c.window_label = "main";
    return wm::run_command(*table.find(name), app, c);
  }
  json status() { return call("get_overlay_status").value; }

  DesktopLock lock;
  wm::CommandTable table = wm::make_command_table();
  wm::testing::FakeApp app;
  std::shared_ptr<wm::OverlayState> state = std::make_shared<wm::OverlayState>();
};

TEST_F(CommandsX11, AttachedAndRunningUntilTheGameClosesThenTheHandleStays) {
  EXPECT_FALSE(status()["gameRunning"].get<bool>());
  EXPECT_EQ(call("attach_to_game").error, "Path of Exile 2 window not found");

  FakeGame game;
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(eventually([&] { return status()["gameRunning"].get<bool>(); }));
  EXPECT_FALSE(status()["attached"].get<bool>());
  const Answer attached = call("attach_to_game");
  ASSERT_TRUE(attached.ok) << attached.error;
  EXPECT_EQ(attached.value["hwnd"].get<int64_t>(), static_cast<int64_t>(game.window()));
  EXPECT_EQ(attached.value["title"], "Path of Exile 2");
  const json s = status();
  EXPECT_TRUE(s["attached"].get<bool>());
  EXPECT_TRUE(s["gameRunning"].get<bool>());
  EXPECT_FALSE(s["gameElevated"].get<bool>());  // the same user

  EXPECT_EQ(call("focus_game").value, json(true));
  // Once the manager has made the game active, hot keys may act.
  EXPECT_TRUE(eventually([&] {
    return call("game_or_app_in_front", {{"withoutGame", false}}).value == json(true);
  }));

  game.close_game();
  // The next client to connect gets the closed one's ids: its first window takes the game's id.
  Display* next = XOpenDisplay(nullptr);
  ASSERT_NE(next, nullptr);
  const Window reused = XCreateSimpleWindow(next, DefaultRootWindow(next), 0, 0, 10, 10, 0, 0, 0);
  XSync(next, False);
  (void)reused;  // the same id as the game's window here, though X promises nothing of the kind
  ASSERT_TRUE(eventually([&] { return !status()["gameRunning"].get<bool>(); }));
  EXPECT_FALSE(status()["attached"].get<bool>());
  EXPECT_EQ(state->attached(), std::optional<int64_t>(static_cast<int64_t>(game.window())));
  EXPECT_EQ(call("focus_game").value, json(false));
  XCloseDisplay(next);
}

TEST_F(CommandsX11, TheRunningGamesLogIsFoundInsideItsPrefix) {
  const auto root = std::filesystem::temp_directory_path() / ("wickmere-prefix-" + std::to_string(getpid()));
  const auto prefix = root / "pfx";
  const auto game_dir =
      prefix / "drive_c" / "Program Files (x86)" / "Grinding Gear Games" / "Path of Exile 2";
  std::filesystem::create_directories(game_dir / "logs");
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  std::ofstream(game_dir / "logs" / "Client.txt") << "2026/12/31 00:00:00 start\n";

  EXPECT_EQ(call("running_game_log_file", {{"game", "poe2"}}).value, json(nullptr));
  FakeGameOptions options;
  options.env = {{"WINEPREFIX", prefix.string()}};
  FakeGame game(options);
  ASSERT_NE(game.window(), 0u);
  const std::string expected = (prefix / "dosdevices" / "c:" / "Program Files (x86)" / "Grinding Gear Games" /
                                "Path of Exile 2" / "logs" / "Client.txt")
                                   .string();
  Answer found;
  EXPECT_TRUE(eventually([&] {
    return (found = call("running_game_log_file", {{"game", "poe2"}})).value == json(expected);
  })) << found.value.dump();
  EXPECT_EQ(call("running_game_log_file", {{"game", "poe1"}}).value, json(nullptr));
  game.close_game();
  std::filesystem::remove_all(root);
}

}  // namespace
