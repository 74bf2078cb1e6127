// Discovery against real windows: the fake game under Xvfb and openbox.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>

#include "overlay/checks.h"
#include "overlay/discovery.h"
#include "overlay/linux/fake_game.h"
#include "overlay/linux/x11_window_system.h"

namespace {

using namespace wm::overlay;
using wm::testing::DesktopLock;
using wm::testing::eventually;
using wm::testing::FakeGame;
using wm::testing::FakeGameOptions;

class DiscoveryX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ws = open_x11_window_system();
    ASSERT_NE(ws, nullptr) << "no X display";
  }
  // Activates the window and waits until the manager says it is active (and so raised).
  void activate(unsigned long window) {
    ASSERT_TRUE(focus_window(*ws, static_cast<WindowHandle>(window)));
    ASSERT_TRUE(eventually([&] { return foreground_window(*ws) == static_cast<WindowHandle>(window); }));
  }
  DesktopLock lock;
  std::unique_ptr<WindowSystem> ws;
};

TEST_F(DiscoveryX11, FindsTheGameWithItsFrameRectangleAndExecutable) {
  FakeGame game;
  ASSERT_NE(game.window(), 0u);
  std::optional<WindowInfo> found;
  ASSERT_TRUE(eventually([&] { return (found = find_poe2_window(*ws)).has_value(); }));
  EXPECT_EQ(found->hwnd, static_cast<WindowHandle>(game.window()));
  EXPECT_EQ(found->title, "Path of Exile 2");
  // The manager's frame: at least the client's 800 x 600, taller by its title bar.
  EXPECT_GE(found->rect.width, 800);
  EXPECT_GT(found->rect.height, 600);
  EXPECT_EQ(window_exe_path(*ws, found->hwnd), std::optional<std::string>(wm::testing::kGameExe));
  EXPECT_EQ(window_process_id(*ws, found->hwnd), static_cast<uint32_t>(game.pid()));
  EXPECT_TRUE(is_window_alive(*ws, found->hwnd));
  // The first game's title is a prefix of the second's, but never finds it.
  EXPECT_FALSE(find_poe1_window(*ws).has_value());

  game.close_game();
  EXPECT_TRUE(eventually([&] { return !is_window_alive(*ws, found->hwnd); }));
  EXPECT_FALSE(find_poe2_window(*ws).has_value());
}

TEST_F(DiscoveryX11, TheTopmostOfTwoMatchesWins) {
  FakeGameOptions second;
  second.title = "Path of Exile 2 (DX12)";
  second.geometry = "300,200,640,480";
  FakeGame a;
  FakeGame b(second);
  ASSERT_NE(a.window(), 0u);
  ASSERT_NE(b.window(), 0u);
  for (const auto top : {a.window(), b.window(), a.window()}) {
    activate(top);
    std::optional<WindowInfo> found;
    EXPECT_TRUE(eventually([&] {
      found = find_poe2_window(*ws);
      return found && found->hwnd == static_cast<WindowHandle>(top);
    })) << "expected "
        << top << " on top";
  }
}

TEST_F(DiscoveryX11, AWindowWhoseExecutableFailsTheRuleIsSkipped) {
  FakeGameOptions impostor;
  impostor.args = {"C:\\Games\\Viewer\\ScreenRecorder.exe"};
  FakeGame game;
  FakeGame other(impostor);
  ASSERT_NE(game.window(), 0u);
  ASSERT_NE(other.window(), 0u);
  activate(other.window());
  std::optional<WindowInfo> found;
  ASSERT_TRUE(eventually([&] { return (found = find_poe2_window(*ws)).has_value(); }));
  EXPECT_EQ(found->hwnd, static_cast<WindowHandle>(game.window()));

  // An impostor alone: nothing.
  game.close_game();
  EXPECT_TRUE(eventually([&] { return !find_poe2_window(*ws).has_value(); }));
}

TEST_F(DiscoveryX11, ANativeProcessAnswersItsOwnImage) {
  FakeGameOptions native;
  native.argv0 = "fake-game";
  native.args = {};
  FakeGame game(native);
  ASSERT_NE(game.window(), 0u);
  const auto exe = window_exe_path(*ws, static_cast<WindowHandle>(game.window()));
  ASSERT_TRUE(exe.has_value());
  EXPECT_EQ(*exe, WICKMERE_FAKE_GAME);
  // Its file name does not begin like the game's, so the search skips it.
  EXPECT_FALSE(find_poe2_window(*ws).has_value());
}

TEST_F(DiscoveryX11, AMinimisedGameIsFound) {
  FakeGame game;
  ASSERT_NE(game.window(), 0u);
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const auto window = static_cast<::Window>(game.window());
  ASSERT_TRUE(XIconifyWindow(d, window, DefaultScreen(d)));
  XSync(d, False);
  // The manager unmaps a minimised window; once it has, the search must still find it.
  const bool unmapped = eventually([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, window, &a) && a.map_state != IsViewable;
  });
  XCloseDisplay(d);
  ASSERT_TRUE(unmapped);
  const auto found = find_poe2_window(*ws);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->hwnd, static_cast<WindowHandle>(game.window()));
}

// A sandboxed client writes the process id it sees in its own namespace, which names another
// process here (this test's, in this stand-in): the server's own view of the client wins.
TEST_F(DiscoveryX11, TheServerNamesTheProcessWhenTheWindowsOwnIdIsAnothers) {
  FakeGameOptions sandboxed;
  sandboxed.env = {{"FAKE_GAME_NET_WM_PID", std::to_string(getpid())}};
  FakeGame game(sandboxed);
  ASSERT_NE(game.window(), 0u);
  EXPECT_EQ(window_process_id(*ws, static_cast<WindowHandle>(game.window())),
            static_cast<uint32_t>(game.pid()));
  std::optional<WindowInfo> found;
  ASSERT_TRUE(eventually([&] { return (found = find_poe2_window(*ws)).has_value(); }));
  EXPECT_EQ(found->hwnd, static_cast<WindowHandle>(game.window()));
}

// The game run by root looks "above" a program run by another user, and not above root itself.
TEST_F(DiscoveryX11, AGameOfAnotherUserRunsAboveUs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  FakeGame game;
  ASSERT_NE(game.window(), 0u);
  const auto window = static_cast<WindowHandle>(game.window());
  reset_game_above_us_cache();
  EXPECT_FALSE(game_above_us(*ws, window));  // root is above nobody
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    reset_game_above_us_cache();
    auto mine = open_x11_window_system();
    if (!mine) _exit(4);
    _exit(game_above_us(*mine, window) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
