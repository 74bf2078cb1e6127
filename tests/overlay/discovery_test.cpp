/*
 * Checks how the game's window is picked from a desktop of fake records. The title and executable
 * rules are tested alone first, then together in the search, which walks the windows from the
 * topmost down, drops hidden and untitled ones, matches the title, asks for the executable and
 * last reads the rectangle. The fake's query counter shows that order.
 */
#include "overlay/discovery.h"

#include <gtest/gtest.h>

#include "overlay/fake_window_system.h"

namespace {

using namespace wm::overlay;
using wm::testing::FakeDesktopWindow;
using wm::testing::FakeWindowSystem;

struct TitleCase {
  const char* title;
  const char* target;
  bool matches;
};

// After trimming and ASCII case folding, the title must equal the target or continue with a space
// and then a hyphen, colon or opening bracket. So "Path of Exile 2 - Wiki" fails for "Path of
// Exile", because a 2 follows the space.
TEST(TitleMatch, Table) {
  const TitleCase cases[] = {
      {"Path of Exile 2", "Path of Exile 2", true},
      {"Path of Exile 2", "Path of Exile", false},
      {"Path of Exile", "Path of Exile", true},
      {"Path of Exile 22", "Path of Exile 2", false},
      {"Path of Exile 2 - DX12", "Path of Exile 2", true},
      {"Path of Exile 2 : Early Access", "Path of Exile 2", true},
      {"Path of Exile 2 (Vulkan)", "Path of Exile 2", true},
      {"path of exile 2 (vulkan)", "Path of Exile 2", true},
      {"  PATH OF EXILE 2\t", "Path of Exile 2", true},
      {"Path of Exile 2-", "Path of Exile 2", false},  // the separator needs its space
      {"Path of Exile 2 ", "Path of Exile 2", true},   // trimmed to the title itself
      {"Path of Exile 2 x", "Path of Exile 2", false},
      {"Path of Exile - Wiki", "Path of Exile", true},
      {"Path of Exile 2 - Wiki", "Path of Exile", false},
      {"PATH OF EXİLE 2", "Path of Exile 2", false},  // only ASCII letters fold
      {"", "Path of Exile 2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(title_matches(c.title, c.target), c.matches) << '"' << c.title << '"';
}

// Only the file name after the last slash of either kind counts, and it must begin with the eleven
// letters "pathofexile" in any case. An unreadable path passes, while an empty one was read and
// fails.
TEST(ExecutableRule, Table) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, true},  // unreadable: accepted
      {"C:\\Games\\Path of Exile 2\\PathOfExile_x64.exe", true},
      {"C:\\GAMES\\PATHOFEXILE_X64STEAM.EXE", true},
      {"/home/p/Games/PathOfExile.exe", true},
      {"C:/mixed\\slashes/PathOfExileSteam.exe", true},
      {"pathofexile", true},  // exactly the prefix
      {"PATHOFEXILE", true},
      {"PathOfExil.exe", false},  // a ten-letter stem
      {"C:\\Games\\Launcher.exe", false},
      {"C:\\PathOfExile\\game.exe", false},  // the folder does not count
      {"", false},
  };
  for (const auto& [path, ok] : cases)
    EXPECT_EQ(executable_looks_like_game(path), ok) << path.value_or("<none>");
}

TEST(FindWindow, SkipsHiddenUntitledAndWrongExecutablesAndTakesTheTopmost) {
  FakeWindowSystem ws;
  ws.windows = {
      {1, "Path of Exile 2", {}, 10, /*visible=*/false},
      {2, std::nullopt, {}, 11},
      {3, "", {}, 11},
      {4, "Path of Exile 2", {}, 12},  // a browser tab with the game's name
      {5, "  path of exile 2  ", {5, 6, 7, 8}, 13},
      {6, "Path of Exile 2", {}, 14},
  };
  ws.exes = {{12, "/usr/lib/firefox/firefox"}, {13, "C:\\PoE2\\PathOfExile_x64.exe"}};
  auto found = find_poe2_window(ws);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->hwnd, 5);
  EXPECT_EQ(found->title, "  path of exile 2  ");
  EXPECT_EQ(found->rect, (Rect{5, 6, 7, 8}));
  // Processes are looked at only for titles that matched.
  EXPECT_EQ(ws.exe_queries, 2);

  ws.exes.erase(13);  // an unreadable process is accepted, so the same window still wins
  EXPECT_EQ(find_poe2_window(ws)->hwnd, 5);
}

TEST(FindWindow, AWindowThatClosesBeforeItsRectangleIsNoResult) {
  FakeWindowSystem ws;
  ws.windows = {{7, "Path of Exile 2", {}, 1, true, /*rect_fails=*/true}, {8, "Path of Exile 2", {}, 2}};
  // The search does not fall back to window 8, although it matches too: the topmost match decides,
  // even when its rectangle fails.
  EXPECT_FALSE(find_poe2_window(ws).has_value());
}

TEST(FindWindow, OnlyExactPoe1SelectsTheFirstGame) {
  FakeWindowSystem ws;
  // The fake knows no executable for either window, so the titles alone decide.
  ws.windows = {{1, "Path of Exile 2", {}, 0}, {2, "Path of Exile", {}, 0}};
  EXPECT_EQ(find_window_for_game(ws, "poe1")->hwnd, 2);
  // Another case or a trailing blank is enough to miss "poe1", and whatever misses it means the
  // second game.
  for (const char* other : {"POE1", "poe2", "", "poe1 "})
    EXPECT_EQ(find_window_for_game(ws, other)->hwnd, 1) << other;
  EXPECT_EQ(game_display_name("poe1"), "Path of Exile");
  EXPECT_EQ(game_display_name("Poe1"), "Path of Exile 2");
}

TEST(WindowFacts, AnswerNoneForAMissingWindow) {
  FakeWindowSystem ws;
  EXPECT_FALSE(is_window_alive(ws, 0));
  EXPECT_FALSE(is_window_alive(ws, 99));
  EXPECT_FALSE(focus_window(ws, 99));
  EXPECT_EQ(window_process_id(ws, 99), 0u);
  EXPECT_FALSE(window_exe_path(ws, 99).has_value());
  // The fake's active window starts at 0, which stands for none.
  EXPECT_EQ(foreground_window(ws), 0);
}

}  // namespace
