// Declared character sets through the system's code pages.
#include <gtest/gtest.h>

#include "account/charset.h"

namespace {

// Bytes without a meaning in the charset become U+FFFD, and an unknown label gives nullopt instead
// of a guess. In the utf-16be row the bytes 00 68 make "h" and the odd last byte becomes U+FFFD.
TEST(CharsetWindows, DecodesTheCommonLabelsAndReplacesWhatTheyCannotHold) {
  struct Case {
    const char* label;
    // Bodies with zero bytes need an explicit length, or the string would end at the first one.
    std::string body;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"iso-8859-1", "\"caf\xe9\"", "\"café\""},
      {"latin1", "\xff", "ÿ"},
      {"windows-1252", "\x80 5", "€ 5"},
      {"us-ascii", "a\xe9z", "a\xEF\xBF\xBDz"},
      {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
      {"iso-8859-5", "\xBF\xE0\xD8\xD2\xD5\xE2", "Привет"},
      {"shift_jis", "\x93\xfa\x96\x7b", "日本"},
      {"utf-16le", std::string("h\0\xe9\0", 4), "hé"},
      {"utf-16", std::string("\xFE\xFF\0h\xD8\0", 6), "h\xEF\xBF\xBD"},  // BOM, then half a pair
      {"utf-16be", std::string("\0h\0", 3), "h\xEF\xBF\xBD"},
      {"x-no-such-charset", "caf\xc3\xa9", std::nullopt},
      {"iso-8859-12", "x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(wm::account::convert_to_utf8(c.body, c.label), c.expected) << c.label;
}

}  // namespace
