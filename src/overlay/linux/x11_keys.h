// X keysyms as the Windows virtual-key codes that trigger chords are written in.
#pragma once

#include <cstdint>

namespace wm::overlay::x11 {

// The virtual-key code of an unshifted keysym (level 0 of the key); 0 for keys without one.
uint32_t virtual_key_of(unsigned long keysym);

}  // namespace wm::overlay::x11
