// How keys are named as Windows virtual keys, from their unshifted and shifted symbols.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "overlay/linux/x11_keys.h"

namespace {

using wm::overlay::x11::virtual_key_of_key;

struct KeyCase {
  const char* what;
  unsigned long level0, level1;
  bool num_lock;
  uint32_t vk;
};

TEST(VirtualKeys, NameKeysAsWindowsDoesWhateverTheLayout) {
  const KeyCase cases[] = {
      {"a letter, shifted or not", XK_k, XK_K, false, 'K'},
      {"the digit row of an English layout", XK_1, XK_exclam, false, '1'},
      {"the French 1 key", XK_ampersand, XK_1, false, '1'},
      {"the French 4 key, whose unshifted symbol is an apostrophe", XK_apostrophe, XK_4, false, '4'},
      {"the French 6 key, whose unshifted symbol is a minus", XK_minus, XK_6, false, '6'},
      {"the French 0 key", XK_agrave, XK_0, false, '0'},
      {"a key with a symbol only", XK_minus, XK_underscore, false, 0xBD},
      {"the keypad's 7 with Num Lock", XK_KP_Home, XK_KP_7, true, 0x67},
      {"the keypad's 7 without it", XK_KP_Home, XK_KP_7, false, 0x24},
      {"the keypad's 5 without it", XK_KP_Begin, XK_KP_5, false, 0x0C},
      {"the keypad's decimal with Num Lock", XK_KP_Delete, XK_KP_Decimal, true, 0x6E},
      {"the keypad's decimal without it", XK_KP_Delete, XK_KP_Decimal, false, 0x2E},
      {"the keypad's plus, Num Lock or not", XK_KP_Add, XK_KP_Add, true, 0x6B},
      {"a key without a name", XK_eacute, XK_2, false, '2'},
      {"a symbol Windows names no key for", XK_eacute, XK_Eacute, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(virtual_key_of_key(c.level0, c.level1, c.num_lock), c.vk) << c.what;
}

}  // namespace
