// Standard input and output of the stand-in programs that tests start, read and written with the
// system's own calls: no C runtime buffering or newline translation comes between the test and
// the bytes.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace wm::testing {

inline void put_stdout(std::string_view bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
            nullptr);
}

// One line of standard input without its line feed; false at the end of input with nothing read.
inline bool get_stdin_line(std::string& line) {
  line.clear();
  char c = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') return true;
    line.push_back(c);
  }
  return !line.empty();
}

}  // namespace wm::testing
