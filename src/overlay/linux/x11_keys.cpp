/*
 * Names keys in two stages: virtual_key_of_key chooses which keysym of a key counts, and
 * virtual_key_of translates one keysym through ranges and a table. Both are pure functions, and 0
 * means that there is no code, so callers must test for it.
 */
#include "overlay/linux/x11_keys.h"

#include <X11/keysym.h>

#include <initializer_list>

namespace wm::overlay::x11 {

uint32_t virtual_key_of(unsigned long ks) {
  // Both cases of a letter give the capital's code: XK_c and XK_C become 'C', 0x43.
  if (ks >= XK_a && ks <= XK_z) return static_cast<uint32_t>('A' + (ks - XK_a));
  if (ks >= XK_A && ks <= XK_Z) return static_cast<uint32_t>('A' + (ks - XK_A));
  if (ks >= XK_0 && ks <= XK_9) return static_cast<uint32_t>('0' + (ks - XK_0));
  // The F keysyms are consecutive, as are the codes: XK_F5 gives 0x70 + 4 = 0x74.
  if (ks >= XK_F1 && ks <= XK_F24) return static_cast<uint32_t>(0x70 + (ks - XK_F1));
  switch (ks) {
    case XK_Shift_L:
      return 0xA0;
    case XK_Shift_R:
      return 0xA1;
    case XK_Control_L:
      return 0xA2;
    case XK_Control_R:
      return 0xA3;
    case XK_Alt_L:
    case XK_Meta_L:
      return 0xA4;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
      return 0xA5;  // AltGr
    case XK_Super_L:
      return 0x5B;
    case XK_Super_R:
      return 0x5C;
    case XK_Menu:
      return 0x5D;
    case XK_BackSpace:
      return 0x08;
    case XK_Tab:
    // Shift+Tab commonly yields this keysym, so it shares Tab's code.
    case XK_ISO_Left_Tab:
      return 0x09;
    case XK_Return:
    case XK_KP_Enter:
      return 0x0D;
    case XK_Pause:
      return 0x13;
    case XK_Caps_Lock:
      return 0x14;
    case XK_Escape:
      return 0x1B;
    case XK_space:
      return 0x20;
    case XK_Prior:
    case XK_KP_Prior:
      return 0x21;
    case XK_Next:
    case XK_KP_Next:
      return 0x22;
    case XK_End:
    case XK_KP_End:
      return 0x23;
    case XK_Home:
    case XK_KP_Home:
      return 0x24;
    case XK_Left:
    case XK_KP_Left:
      return 0x25;
    case XK_Up:
    case XK_KP_Up:
      return 0x26;
    case XK_Right:
    case XK_KP_Right:
      return 0x27;
    case XK_Down:
    case XK_KP_Down:
      return 0x28;
    case XK_KP_Begin:
      return 0x0C;  // the keypad's 5 without Num Lock
    case XK_Print:
      return 0x2C;
    case XK_Insert:
    case XK_KP_Insert:
      return 0x2D;
    case XK_Delete:
    case XK_KP_Delete:
      return 0x2E;
    case XK_KP_Multiply:
      return 0x6A;
    case XK_KP_Add:
      return 0x6B;
    case XK_KP_Subtract:
      return 0x6D;
    case XK_KP_Decimal:
      return 0x6E;
    case XK_KP_Divide:
      return 0x6F;
    case XK_Num_Lock:
      return 0x90;
    case XK_Scroll_Lock:
      return 0x91;
    case XK_semicolon:
      return 0xBA;
    case XK_equal:
      return 0xBB;
    case XK_comma:
      return 0xBC;
    case XK_minus:
      return 0xBD;
    case XK_period:
      return 0xBE;
    case XK_slash:
      return 0xBF;
    case XK_grave:
      return 0xC0;
    case XK_bracketleft:
      return 0xDB;
    case XK_backslash:
      return 0xDC;
    case XK_bracketright:
      return 0xDD;
    case XK_apostrophe:
      return 0xDE;
    case XK_less:
      return 0xE2;  // the extra key of ISO keyboards
    // Keypad digits also end here, as they need the Num Lock state that only virtual_key_of_key is
    // given.
    default:
      return 0;
  }
}

// Looks at the shifted level because that is where the keypad's digits sit, with navigation
// keysyms below them. Keypad operators such as XK_KP_Add are not counted, so Num Lock does not
// affect them.
bool is_keypad_key(unsigned long level1) {
  return (level1 >= XK_KP_0 && level1 <= XK_KP_9) || level1 == XK_KP_Decimal || level1 == XK_KP_Separator;
}

uint32_t virtual_key_of_key(unsigned long level0, unsigned long level1, bool num_lock) {
  if (is_keypad_key(level1)) {
    // For a key with XK_KP_Home and XK_KP_7, Num Lock off gives 0x24 and on gives 0x60 + 7 = 0x67.
    if (!num_lock) return virtual_key_of(level0);
    if (level1 >= XK_KP_0 && level1 <= XK_KP_9) return static_cast<uint32_t>(0x60 + (level1 - XK_KP_0));
    return 0x6E;  // the keypad's decimal key
  }
  // Must come before the general lookup, which would name a key by its unshifted symbol. A key
  // with XK_ampersand and XK_1 gives '1', 0x31; where both levels hold a digit, the unshifted one
  // wins.
  for (unsigned long ks : {level0, level1})
    if (ks >= XK_0 && ks <= XK_9) return static_cast<uint32_t>('0' + (ks - XK_0));
  return virtual_key_of(level0);
}

}  // namespace wm::overlay::x11
