/*
 * Feeds fixed texts to parse_accelerator and checks both outcomes: an Accelerator that equals the
 * expected value, or an error that gives the reason. Accepted texts are also written back with
 * to_text and must come out unchanged, so the grammar has one spelling per chord. The two tests
 * are independent tables; a new key or rule is covered by adding a row.
 */
#include "hotkeys/accelerator.h"

#include <gtest/gtest.h>

namespace {

using wm::shell::Accelerator;
using wm::shell::parse_accelerator;

// The four flags in a row are CommandOrControl, Shift, Alt and Super, in the order the text must
// have them, so "Super+7" gives {false, false, false, true, "7"}.
TEST(Accelerator, ReadsWhatTheHotKeySettingsProduce) {
  struct Case {
    const char* text;
    Accelerator want;
  } cases[] = {
      {"CommandOrControl+Shift+C", {true, true, false, false, "C"}},
      {"CommandOrControl+Shift+Comma", {true, true, false, false, "Comma"}},
      {"Alt+F5", {false, false, true, false, "F5"}},
      {"F7", {false, false, false, false, "F7"}},
      {"F24", {false, false, false, false, "F24"}},
      {"Numpad5", {false, false, false, false, "Numpad5"}},
      {"NumpadAdd", {false, false, false, false, "NumpadAdd"}},
      {"Alt+ArrowUp", {false, false, true, false, "ArrowUp"}},
      {"CommandOrControl+Shift+Alt+Super+PageDown", {true, true, true, true, "PageDown"}},
      {"Super+7", {false, false, false, true, "7"}},
  };
  for (const auto& c : cases) {
    auto p = parse_accelerator(c.text);
    // ASSERT stops here on a refusal, because the next lines dereference the optional.
    ASSERT_TRUE(p.accelerator) << c.text << ": " << p.error;
    EXPECT_EQ(*p.accelerator, c.want) << c.text;
    EXPECT_EQ(to_text(*p.accelerator), c.text);
  }
}

TEST(Accelerator, RefusesAnythingElseWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "it is empty"},
      {"CommandOrControl+", "it names no key"},
      {"CommandOrControl+Shift", "unknown key \"Shift\""},
      {"Shift+CommandOrControl+C", "out of order"},
      {"Shift+Shift+C", "out of order"},
      {"Ctrl+Shift+C", "\"Ctrl\" is not a modifier"},
      {"CommandOrControl+A+B", "\"A\" is not a modifier"},
      {"commandorcontrol+c", "\"commandorcontrol\" is not a modifier"},
      {"CommandOrControl+c", "unknown key \"c\""},
      {"CommandOrControl+ C", "unknown key \" C\""},
      {"F0", "unknown key"},
      {"F25", "unknown key"},
      {"F05", "unknown key"},
      {"Escape", "unknown key"},
      {"Numpad10", "unknown key"},
      {"CommandOrControl++", "\"\" is not a modifier"},
      {"Alt+Minus", "unknown key"},
  };
  for (const auto& c : cases) {
    auto p = parse_accelerator(c.text);
    EXPECT_FALSE(p.accelerator) << c.text;
    // The reason needs to appear somewhere in the error, so rows can give just a part of it.
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.text << " -> " << p.error;
    // rfind with start position 0 can match only at the beginning, which makes this a prefix
    // check.
    EXPECT_EQ(p.error.rfind("invalid accelerator \"", 0), 0u) << p.error;
  }
}

}  // namespace
