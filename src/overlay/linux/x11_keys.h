// X keysyms as the Windows virtual-key codes that trigger chords are written in.
#pragma once

#include <cstdint>

namespace wm::overlay::x11 {

// The virtual-key code of an unshifted keysym (level 0 of the key); 0 for keys without one.
uint32_t virtual_key_of(unsigned long keysym);

// Whether a key's shifted keysym (level 1) makes it a number-pad key.
bool is_keypad_key(unsigned long level1);

// The virtual-key code of a key from its unshifted and shifted keysyms, as Windows names keys
// whatever the layout: the digit row gives '0' to '9' even where its unshifted symbols are
// others (& é " ' on a French layout); a number-pad key gives its digit with Num Lock on and its
// navigation key with it off. Every other key is named by its unshifted keysym.
uint32_t virtual_key_of_key(unsigned long level0, unsigned long level1, bool num_lock);

}  // namespace wm::overlay::x11
