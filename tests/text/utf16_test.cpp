/*
 * Checks the conversions between UTF-8 and UTF-16: well-formed texts must survive both ways, and
 * ill-formed ones must turn into U+FFFD.
 */
#include "text/utf16.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Utf16RoundTrip : public testing::TestWithParam<Case> {};

TEST_P(Utf16RoundTrip, BothWays) {
  const Case& c = GetParam();
  EXPECT_EQ(wm::text::utf8_to_utf16(c.utf8), c.utf16);
  EXPECT_EQ(wm::text::utf16_to_utf8(c.utf16), c.utf8);
}

// The case with a NUL inside passes explicit lengths, because a bare literal would end at the NUL
// and leave only "a".
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16RoundTrip,
    testing::Values(Case{"empty", "", u""}, Case{"ascii", "Path of Exile 2", u"Path of Exile 2"},
                    Case{"cyrillic_folder", "C:\\Users\\Иван\\Документы", u"C:\\Users\\Иван\\Документы"},
                    Case{"accents", "città è", u"città è"}, Case{"astral", "\xF0\x9F\x8E\xB2", u"\U0001F3B2"},
                    Case{"nul_inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(wm::text::utf16_to_utf8(std::u16string{u'a', char16_t(0xD800), u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  // A low surrogate followed by a high one is no pair, so each unit is replaced separately.
  EXPECT_EQ(wm::text::utf16_to_utf8(std::u16string{char16_t(0xDC00), char16_t(0xD800)}),
            "\xEF\xBF\xBD\xEF\xBF\xBD");
  // A high surrogate at the very end has no partner either.
  EXPECT_EQ(wm::text::utf16_to_utf8(std::u16string{u'x', char16_t(0xDBFF)}), "x\xEF\xBF\xBD");
}

TEST(Utf16, IllFormedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(wm::text::utf8_to_utf16("a\xFF"
                                    "b"),
            u"a\uFFFDb");
  // A sequence cut short gives one replacement for its two bytes, while in the next check A0
  // cannot follow ED, so each of the three bytes gets its own.
  EXPECT_EQ(wm::text::utf8_to_utf16("\xE2\x82"), u"\uFFFD");
  EXPECT_EQ(wm::text::utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
}

}  // namespace
