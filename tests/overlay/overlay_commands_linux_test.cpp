// The overlay commands where Linux differs: the environment switch read as set even when empty,
// no X11 display at all, and the game's files in the XDG Documents folder and a compatibility
// prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/command_registry.h"
#include "core/dispatcher.h"
#include "overlay/fake_window_system.h"
#include "overlay/game_files.h"
#include "overlay/overlay_commands.h"
#include "shell/plugin_ipc.h"
#include "windows/main_window_fake.h"

namespace {

using wm::OverlayState;
using wm::shell::json;
using wm::testing::FakeWindowSystem;
namespace ov = wm::overlay;

constexpr uint32_t kGamePid = 600;

TEST(OverlayStatus, AnEmptyNoDetectVariableCounts) {
  setenv("TALLOWMARK_NO_DETECT", "", 1);
  EXPECT_TRUE(wm::standalone_mode());
  unsetenv("TALLOWMARK_NO_DETECT");
}

// Without any X11 display the overlay commands answer a clear error, standalone mode still
// answers its status, and the rest of the table is unaffected. The system's window system is
// opened once per process, so this runs in a fresh one.
void commands_without_a_display() {
  unsetenv("DISPLAY");
  wm::use_window_system(nullptr);
  wm::testing::FakeApp app;
  app.states().manage(std::make_shared<OverlayState>());
  const auto table = wm::make_command_table();
  const auto run = [&](const char* name, json args = json::object()) {
    wm::shell::Call c;
    c.name = name;
    c.args = std::move(args);
    c.window_label = "main";
    return wm::run_command(*table.find(name), app, c);
  };
  const std::string error = ov::kNoWindowSystemError;
  if (run("get_overlay_status").error != error || run("attach_to_game").error != error ||
      run("find_game_window").error != error ||
      run("game_or_app_in_front", {{"withoutGame", true}}).error != error)
    std::_Exit(2);
  if (run("focus_game").value != json(false) ||
      run("running_game_log_file", {{"game", "poe2"}}).value != json(nullptr))
    std::_Exit(3);
  setenv("TALLOWMARK_NO_DETECT", "1", 1);
  const auto standalone = run("get_overlay_status");
  if (!standalone.ok || standalone.value["standalone"] != json(true)) std::_Exit(4);
  if (!run("set_capture_hidden", {{"hidden", true}}).ok) std::_Exit(5);
  std::_Exit(0);
}

TEST(OverlayWithoutDisplay, CommandsAnswerAClearError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(commands_without_a_display(), ::testing::ExitedWithCode(0), "");
}

class LinuxGameFiles : public wm::testing::GameFiles {};

// The command looks in the XDG Documents folder, then inside the running game's prefix.
TEST_F(LinuxGameFiles, TheCommandAlsoReadsTheRunningGamesPrefix) {
  const auto home = root / "home";
  std::filesystem::create_directories(home / "Documents");
  const char* old_home = getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  setenv("HOME", home.c_str(), 1);
  const char* old_config = getenv("XDG_CONFIG_HOME");
  const std::string saved_config = old_config ? old_config : "";
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  write("pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2/poe2_production_Config.ini",
        "fullscreen=true\n");

  FakeWindowSystem ws;
  ws.windows = {{10, "Path of Exile 2", {}, kGamePid}};
  ws.exes = {{kGamePid, "C:\\PoE2\\PathOfExile_x64.exe"}};
  wm::use_window_system(&ws);
  wm::testing::FakeApp app;
  app.states().manage(std::make_shared<OverlayState>());
  const auto table = wm::make_command_table();
  wm::shell::Call c;
  c.name = "game_in_exclusive_fullscreen";
  c.args = json{{"game", "poe2"}};
  const auto ask = [&] { return wm::run_command(*table.find(c.name), app, c).value; };
  EXPECT_EQ(ask(), json(false));  // a native game, or one whose prefix is unknown
  ws.prefixes = {{kGamePid, (root / "pfx").string()}};
  EXPECT_EQ(ask(), json(true));
  // The user's own Documents come first.
  write("home/Documents/My Games/Path of Exile 2/poe2_production_Config.ini", "fullscreen=false\n");
  EXPECT_EQ(ask(), json(false));

  wm::use_window_system(nullptr);
  if (old_home)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
  if (old_config)
    setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
