/*
 * Checks two questions about how the game runs. Configuration text goes in as a plain string and
 * comes back as yes or no; whether the game's process runs above us goes through a fake window
 * system that counts the real queries. Those answers are cached outside the test, so the cache is
 * reset before and after.
 */
#include "overlay/checks.h"

#include <gtest/gtest.h>

#include "overlay/fake_window_system.h"

namespace {

using namespace wm::overlay;

struct IniCase {
  const char* name;
  const char* text;
  bool exclusive;
};

// True needs some line with fullscreen=true and no line with borderless_windowed_fullscreen=true,
// whatever the section. Values ignore case, keys do not.
TEST(ExclusiveFullscreen, ConfigurationTable) {
  const IniCase cases[] = {
      {"fullscreen alone", "fullscreen=true\n", true},
      {"borderless too", "fullscreen=true\nborderless_windowed_fullscreen=true\n", false},
      {"borderless false", "fullscreen=true\nborderless_windowed_fullscreen=false\n", true},
      {"blanks and capitals", "  fullscreen \t=  TRUE  \n", true},
      {"CRLF", "[DISPLAY]\r\nfullscreen=true\r\nborderless_windowed_fullscreen=false\r\n", true},
      {"CRLF borderless", "fullscreen=true\r\nborderless_windowed_fullscreen=True\r\n", false},
      {"key is case-sensitive", "Fullscreen=true\n", false},
      {"one is not true", "fullscreen=1\n", false},
      {"truer", "fullscreen=truer\n", false},
      {"a later false does not undo", "fullscreen=true\nfullscreen=false\n", true},
      {"any section counts", "[OTHER]\nfullscreen=true\n[DISPLAY]\nfullscreen=false\n", true},
      {"no sign", "fullscreen true\n", false},
      {"the first sign splits", "fullscreen=true=yes\n", false},
      {"no final newline", "fullscreen=true", true},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(config_says_exclusive_fullscreen(c.text), c.exclusive) << c.name;
  EXPECT_TRUE(ini_says_exclusive_fullscreen("x = true", "x"));
  // The key must match whole: xy does not answer for x.
  EXPECT_FALSE(ini_says_exclusive_fullscreen("xy = true", "x"));
}

TEST(GameAboveUs, IsAskedOncePerWindowAndFailuresReadFalse) {
  reset_game_above_us_cache();
  wm::testing::FakeWindowSystem ws;
  ws.windows = {{1, "a", {}, 10}, {2, "b", {}, 20}, {3, "c", {}, 0}};
  ws.above = {{10, true}, {20, false}};
  EXPECT_TRUE(game_above_us(ws, 1));
  EXPECT_TRUE(game_above_us(ws, 1));
  // Still 1, because the second answer came from the cache.
  EXPECT_EQ(ws.above_queries, 1);
  EXPECT_FALSE(game_above_us(ws, 2));
  EXPECT_FALSE(game_above_us(ws, 3));  // no process id: false without asking
  EXPECT_EQ(ws.above_queries, 2);
  ws.above.clear();  // an unreadable process reads as not above
  // Window 1 read true before, so false here shows that its cached answer did not outlast the
  // questions about windows 2 and 3.
  EXPECT_FALSE(game_above_us(ws, 1));
  reset_game_above_us_cache();
}

}  // namespace
