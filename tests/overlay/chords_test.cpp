/*
 * Feeds key events to the chord engine and counts its callbacks. The engine carries state between
 * events: the chord list, the target window and the keys held down. A chord fires on key down,
 * when its key and exact modifiers match and the window in front is the target, so a key left down
 * by mistake would change what later presses mean.
 */
#include "overlay/chords.h"

#include <gtest/gtest.h>

namespace {

using namespace wm::overlay;

// Windows virtual-key codes: letters are their ASCII capitals, and left and right modifiers have
// codes of their own.
constexpr uint32_t K = 'K', J = 'J', LCTRL = 0xA2, RCTRL = 0xA3, LSHIFT = 0xA0, LALT = 0xA4, LWIN = 0x5B;
constexpr WindowHandle kGame = 77, kOther = 78;

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.set_callback([this] { ++fired; });
    engine.set_target(kGame);
  }
  // Presses the keys in order, then releases them in reverse; answers how many chords fired.
  int chord(std::initializer_list<uint32_t> keys, WindowHandle front = kGame) {
    const int before = fired;
    for (uint32_t k : keys) engine.key_down(k, front);
    // Releasing in reverse keeps the modifiers down until the main key is up, and leaves nothing
    // held for the next call.
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) engine.key_up(*it);
    return fired - before;
  }
  ChordEngine engine;
  int fired = 0;
};

TEST_F(Engine, ModifiersMustMatchExactly) {
  // The fields are the key, then Control, Shift and Alt.
  engine.set_chords({{K, true, false, false}, {J, false, false, false}});
  const std::pair<std::vector<uint32_t>, int> cases[] = {
      {{LCTRL, K}, 1}, {{RCTRL, K}, 1},  {{LCTRL, LSHIFT, K}, 0}, {{K}, 0},       {{LCTRL, LALT, K}, 0},
      {{J}, 1},        {{LSHIFT, J}, 0}, {{LALT, J}, 0},          {{LWIN, J}, 1},  // the Windows key is not
                                                                                   // part of a chord
  };
  for (const auto& [keys, expected] : cases) {
    const int before = fired;
    for (uint32_t k : keys) engine.key_down(k, kGame);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) engine.key_up(*it);
    EXPECT_EQ(fired - before, expected) << "keys " << keys.size() << " ending " << keys.back();
  }
}

TEST_F(Engine, AHeldKeyFiresOnceAndAgainAfterRelease) {
  engine.set_chords({{K, false, false, false}});
  engine.key_down(K, kGame);
  engine.key_down(K, kGame);  // auto-repeat
  engine.key_down(K, kGame);
  EXPECT_EQ(fired, 1);
  engine.key_up(K);
  engine.key_down(K, kGame);
  EXPECT_EQ(fired, 2);
}

TEST_F(Engine, ModifiersAloneNeverFire) {
  // Each chord's key is itself a modifier, so even a matching modifier state must not fire it;
  // 0x11 is Control without a side.
  engine.set_chords({{LCTRL, true, false, false}, {0x11, true, false, false}, {LSHIFT, false, true, false}});
  EXPECT_EQ(chord({LCTRL}), 0);
  EXPECT_EQ(chord({LSHIFT}), 0);
  EXPECT_EQ(chord({LCTRL, LSHIFT}), 0);
}

TEST_F(Engine, OnlyWhileTheTargetIsInFront) {
  engine.set_chords({{K, false, false, false}});
  EXPECT_EQ(chord({K}, kOther), 0);
  EXPECT_EQ(chord({K}, 0), 0);
  engine.set_target(0);  // nothing attached
  // Front and target are both 0 here, yet equality is not enough: 0 means no window.
  EXPECT_EQ(chord({K}, 0), 0);
  EXPECT_EQ(chord({K}, kGame), 0);
  engine.set_target(kGame);
  EXPECT_EQ(chord({K}, kGame), 1);
}

TEST_F(Engine, ANewListReplacesTheOldAndAnEmptyOneClearsIt) {
  engine.set_chords({{K, false, false, false}});
  engine.set_chords({{J, false, false, false}});
  EXPECT_EQ(chord({K}), 0);
  EXPECT_EQ(chord({J}), 1);
  engine.set_chords({});
  EXPECT_EQ(chord({J}), 0);
}

TEST_F(Engine, TheKeysTheSystemHoldsReplaceAMissedRelease) {
  engine.set_chords({{K, false, false, false}, {K, false, false, true}});
  engine.key_down(LALT, kGame);  // its release never reaches the engine
  EXPECT_EQ(chord({K}), 1);      // the Alt chord
  // The list replaces the held modifiers as a whole, so an empty one lets go of Alt.
  engine.resync({});
  EXPECT_EQ(chord({K}), 1);  // the plain one: Alt no longer counts as held
  engine.resync({LALT});
  EXPECT_EQ(chord({K}), 1);  // Alt again, as the system says
  engine.set_chords({{K, false, false, false}});
  // Alt is still held from the last resync, so the plain chord does not match.
  EXPECT_EQ(chord({K}), 0);
}

TEST(ModifierKeys, AreTheShiftControlAltAndWindowsKeys) {
  for (uint32_t vk : {0x10u, 0x11u, 0x12u, 0x5Bu, 0x5Cu, 0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA4u, 0xA5u})
    EXPECT_TRUE(is_modifier_key(vk)) << vk;
  // Mostly codes just outside the ranges, such as 0x9F and 0xA6 around 0xA0 to 0xA5.
  for (uint32_t vk : {0x13u, 0x5Au, 0x5Du, 0x9Fu, 0xA6u, 0x41u}) EXPECT_FALSE(is_modifier_key(vk)) << vk;
}

}  // namespace
