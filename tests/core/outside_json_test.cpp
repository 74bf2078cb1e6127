#include "core/outside_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(OutsideJson, ReadsDocumentsWithinTheDepthLimit) {
  auto at_limit = wm::parse_outside_json(nested(wm::kMaxOutsideJsonDepth));
  ASSERT_TRUE(at_limit) << at_limit.error;
  auto doc = wm::parse_outside_json(R"({"a":[1,{"b":null}],"c":"d"})");
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc.value)["c"], "d");
}

TEST(OutsideJson, RefusesNestingPastTheLimitWithoutBuildingIt) {
  for (std::size_t levels : {wm::kMaxOutsideJsonDepth + 1, std::size_t{100000}}) {
    auto doc = wm::parse_outside_json(nested(levels));
    EXPECT_FALSE(doc) << levels;
    EXPECT_EQ(doc.error, "nested deeper than 256 levels");
  }
  // Objects count as levels too, mixed with arrays.
  std::string mixed;
  for (int i = 0; i < 200; ++i) mixed += R"({"k":[)";
  mixed += "0";
  for (int i = 0; i < 200; ++i) mixed += "]}";
  EXPECT_EQ(wm::parse_outside_json(mixed).error, "nested deeper than 256 levels");
}

TEST(OutsideJson, RepeatedKeysAreRefusedOnlyWhenAsked) {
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
  EXPECT_EQ(doc.value->dump(), R"({"z":1,"a":2,"m":3})");
  EXPECT_EQ(wm::parse_outside_ordered_json(nested(300)).error, "nested deeper than 256 levels");
}

}  // namespace
