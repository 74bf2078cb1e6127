// Text for a fault report written where nothing may allocate or lock: a fatal signal's handler,
// an unhandled-exception filter on an exhausted stack. Both append to a fixed buffer, stop at its
// end and keep it terminated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wm {

void fault_text_append(char* buffer, std::size_t capacity, std::size_t& length, const char* text);
// "0x" and the value in lower-case hexadecimal, without leading zeros.
void fault_text_append_hex(char* buffer, std::size_t capacity, std::size_t& length, std::uintptr_t value);

}  // namespace wm
