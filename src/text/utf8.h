// Lossy UTF-8 decoding for outside bytes (the client log, window titles, /proc files): text is
// never rejected for its encoding.
#pragma once

#include <string>
#include <string_view>

namespace wm::text {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Appends the bytes to out, replacing every ill-formed sequence by U+FFFD. Each replacement
// covers the longest prefix of a well-formed sequence (at least one byte), so ASCII bytes are
// never swallowed by a broken sequence before them.
void append_utf8_lossy(std::string& out, std::string_view bytes);

inline std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  append_utf8_lossy(out, bytes);
  return out;
}

}  // namespace wm::text
