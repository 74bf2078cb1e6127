/*
 * Feeds literal and generated documents to the two readers of outside JSON, the plain one and the
 * one that keeps key order, and to the function that rewrites overflowing numbers. Each reader
 * answers a result that tests as true or false and carries a value or an error text. Refusals are
 * checked mostly through that text, so a change of wording breaks tests here. Options are passed
 * call by call, and the same text is often read with and without one to show what it changes.
 */
#include "core/outside_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Builds one array inside another with an empty innermost one: nested(3) is "[[[]]]".
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(OutsideJson, ReadsDocumentsWithinTheDepthLimit) {
  // The limit itself must pass; the next test starts one level higher, so together they fix the
  // boundary.
  auto at_limit = wm::parse_outside_json(nested(wm::kMaxOutsideJsonDepth));
  ASSERT_TRUE(at_limit) << at_limit.error;
  auto doc = wm::parse_outside_json(R"({"a":[1,{"b":null}],"c":"d"})");
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc.value)["c"], "d");
}

TEST(OutsideJson, RefusesNestingPastTheLimitWithoutBuildingIt) {
  // The second size is spelled as std::size_t because a braced list in a for loop needs one common
  // type.
  for (std::size_t levels : {wm::kMaxOutsideJsonDepth + 1, std::size_t{100000}}) {
    auto doc = wm::parse_outside_json(nested(levels));
    EXPECT_FALSE(doc) << levels;
    EXPECT_EQ(doc.error, "nested deeper than 256 levels");
  }
  // Objects count as levels too, mixed with arrays.
  std::string mixed;
  // Each round opens an object and an array, so 200 rounds make 400 levels. Counting just one kind
  // would reach 200 and let the text through.
  for (int i = 0; i < 200; ++i) mixed += R"({"k":[)";
  mixed += "0";
  for (int i = 0; i < 200; ++i) mixed += "]}";
  EXPECT_EQ(wm::parse_outside_json(mixed).error, "nested deeper than 256 levels");
}

TEST(OutsideJson, RepeatedKeysAreRefusedOnlyWhenAsked) {
  // The repeat sits in the inner object, so a check of the top-level keys alone would miss it.
  const std::string text = R"({"a":{"x":1,"x":2}})";
  EXPECT_TRUE(wm::parse_outside_json(text));
  auto strict = wm::parse_outside_json(text, {.refuse_repeated_keys = true});
  EXPECT_FALSE(strict);
  EXPECT_EQ(strict.error, "a key appears twice in one object");
  // The same key in two sibling objects is not a repeat.
  EXPECT_TRUE(wm::parse_outside_json(R"([{"x":1},{"x":2}])", {.refuse_repeated_keys = true}));
}

TEST(OutsideJson, MalformedTextAnswersTheParsersText) {
  for (const char* text : {"", "nope", "{\"a\":", "[1,]", "{} {}"}) {
    auto doc = wm::parse_outside_json(text);
    EXPECT_FALSE(doc) << text;
    EXPECT_NE(doc.error.find("parse error"), std::string::npos) << text << ": " << doc.error;
  }
}

TEST(OutsideJson, OrderedReaderKeepsKeyOrder) {
  auto doc = wm::parse_outside_ordered_json(R"({"z":1,"a":2,"m":3})");
  ASSERT_TRUE(doc);
  // These keys are not in alphabetical order, so a reader that sorts them would dump a, m, z.
  EXPECT_EQ(doc.value->dump(), R"({"z":1,"a":2,"m":3})");
  EXPECT_EQ(wm::parse_outside_ordered_json(nested(300)).error, "nested deeper than 256 levels");
}

// A number too large for a double fails the whole document, unless the caller reads such
// numbers as null: then that one value is null and the rest reads as sent.
TEST(OutsideJson, OverflowingNumbersReadAsNullWhenAsked) {
  const std::string text = R"({"id":"Q","total":1e400,"result":[-1E+999,2.5e-400,"1e400",12]})";
  auto strict = wm::parse_outside_json(text);
  EXPECT_FALSE(strict);
  EXPECT_NE(strict.error.find("number overflow parsing '1e400'"), std::string::npos) << strict.error;
  auto lenient = wm::parse_outside_json(text, {.overflowing_numbers_as_null = true});
  ASSERT_TRUE(lenient) << lenient.error;
  // The plain reader sorts keys, which is why "total" comes last here. 2.5e-400 is too small
  // rather than too large and reads as 0.0, and the quoted "1e400" stays a string.
  EXPECT_EQ(lenient.value->dump(), R"({"id":"Q","result":[null,0.0,"1e400",12],"total":null})");
  // Other faults still fail, with the parser's or the limit's own text.
  EXPECT_EQ(
      wm::parse_outside_json("[1e400," + nested(300) + "]", {.overflowing_numbers_as_null = true}).error,
      "nested deeper than 256 levels");
  // Replacing the number leaves "[null,]", which is still malformed.
  EXPECT_FALSE(wm::parse_outside_json("[1e400,]", {.overflowing_numbers_as_null = true}));
}

TEST(OutsideJson, FindsTheNumbersTooLargeForADouble) {
  struct Case {
    std::string text;
    // No value means that nothing in the text overflows; otherwise this is the whole text with
    // each such number replaced by null.
    std::optional<std::string> want;
  };
  // Size is judged by value, not by the exponent alone: a 1 with 400 zeros overflows without any
  // exponent, and 0e99999 is zero. The last two rows test where strings end: an escaped quote
  // keeps the string open, while an escaped backslash before a quote lets it close, so the 1e400
  // after it is a real number.
  const std::vector<Case> cases = {
      {"[1, 2.5, -3e10, 1.7976931348623157e308]", std::nullopt},
      {"[1e309]", "[null]"},
      {"[-1e309]", "[null]"},
      {"[0.000001e400]", "[null]"},     // 1e394
      {"[1000e-10000]", std::nullopt},  // too small: the parser reads 0
      {"[0e99999]", std::nullopt},
      {std::string("[1") + std::string(400, '0') + "]", "[null]"},
      {R"(["1e400", "a\"1e400"])", std::nullopt},
      {R"({"a\\":1e400})", R"({"a\\":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(wm::overflowing_numbers_as_null(c.text), c.want) << c.text;
}

}  // namespace
