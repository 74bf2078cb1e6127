#include "core/fault_text.h"

namespace wm {

void fault_text_append(char* buffer, std::size_t capacity, std::size_t& length, const char* text) {
  while (*text != '\0' && length + 1 < capacity) buffer[length++] = *text++;
  buffer[length] = '\0';
}

void fault_text_append_hex(char* buffer, std::size_t capacity, std::size_t& length, std::uintptr_t value) {
  char digits[2 + sizeof(std::uintptr_t) * 2 + 1];
  std::size_t n = 0;
  digits[n++] = '0';
  digits[n++] = 'x';
  bool started = false;
  for (int shift = static_cast<int>(sizeof(std::uintptr_t) * 8) - 4; shift >= 0; shift -= 4) {
    const unsigned nibble = (value >> shift) & 0xF;
    if (nibble != 0 || started || shift == 0) {
      digits[n++] = "0123456789abcdef"[nibble];
      started = true;
    }
  }
  digits[n] = '\0';
  fault_text_append(buffer, capacity, length, digits);
}

}  // namespace wm
