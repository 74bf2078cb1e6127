/*
 * Trims white space from UTF-8 text without copying: the results are views into the caller's
 * bytes, which must outlive them. Each round isolates one sequence at the edge, checks its form,
 * decodes it and tests the code point. The first sequence that is malformed or not white space
 * ends the trimming.
 */
#include "builds/unicode_space.h"

#include <cstdint>

namespace wm::builds {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// Length of the sequence a lead byte starts, 0 for a byte that cannot lead one.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Expects one complete sequence of 1 to 4 bytes, already checked by the caller. E2 80 83 gives
// 0x2000 | 0 | 3 = 0x2003, a space.
char32_t decode(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  switch (s.size()) {
    case 1:
      return b(0);
    case 2:
      return static_cast<char32_t>(((b(0) & 0x1F) << 6) | (b(1) & 0x3F));
    case 3:
      return static_cast<char32_t>(((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
    default:
      return static_cast<char32_t>(((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                                   (b(3) & 0x3F));
  }
}

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string_view trim_end_unicode_space(std::string_view text) {
  while (!text.empty()) {
    // Steps back over at most three continuation bytes to find the lead.
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && continuation(static_cast<unsigned char>(text[start])))
      --start;
    const size_t length = sequence_length(static_cast<unsigned char>(text[start]));
    // In "a" followed by a stray 80, the walk stops at "a", whose length 1 does not match the 2
    // bytes left, so both stay.
    if (length != text.size() - start) return text;
    for (size_t i = start + 1; i < text.size(); ++i)
      if (!continuation(static_cast<unsigned char>(text[i]))) return text;
    if (!is_unicode_space(decode(text.substr(start)))) return text;
    text.remove_suffix(length);
  }
  return text;
}

std::string_view trim_unicode_space(std::string_view text) {
  text = trim_end_unicode_space(text);
  while (!text.empty()) {
    const size_t length = sequence_length(static_cast<unsigned char>(text[0]));
    // Stops at a cut-off sequence before the loop can read past the end.
    if (length == 0 || length > text.size()) return text;
    for (size_t i = 1; i < length; ++i)
      if (!continuation(static_cast<unsigned char>(text[i]))) return text;
    if (!is_unicode_space(decode(text.substr(0, length)))) return text;
    text.remove_prefix(length);
  }
  return text;
}

}  // namespace wm::builds
