#include "windows/window_bounds.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <limits>

namespace {

using wm::BoundsStep;
using wm::WindowBounds;
using wm::shell::Monitor;
using wm::shell::Rect;

struct ParseCase {
  const char* name;
  const char* text;
  std::optional<WindowBounds> expected;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseWindowBounds : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseWindowBounds, ReadsOnlyWellFormedRecords) {
  const auto& c = GetParam();
  EXPECT_EQ(wm::parse_window_bounds(c.text), c.expected) << c.text;
}

constexpr WindowBounds kSample{10, -20, 640, 860};

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseWindowBounds,
    ::testing::Values(
        ParseCase{"object", R"({"x":10,"y":-20,"width":640,"height":860})", kSample},
        ParseCase{"any_key_order", R"({"height":860,"width":640,"y":-20,"x":10})", kSample},
        ParseCase{"extra_keys_ignored", R"({"x":10,"y":-20,"width":640,"height":860,"z":1.5,"m":{"x":"a"}})",
                  kSample},
        ParseCase{"extra_array_ignored", R"({"x":10,"y":-20,"note":[1,[2]],"width":640,"height":860})",
                  kSample},
        ParseCase{"array_form", "[10, -20, 640, 860]", kSample},
        ParseCase{"extremes", R"({"x":-2147483648,"y":2147483647,"width":4294967295,"height":0})",
                  WindowBounds{INT32_MIN, INT32_MAX, UINT32_MAX, 0}},
        ParseCase{"small_width_still_parses", R"({"x":0,"y":0,"width":199,"height":860})",
                  WindowBounds{0, 0, 199, 860}},
        ParseCase{"duplicate_key", R"({"x":10,"x":11,"y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"duplicate_extra_key", R"({"x":10,"y":-20,"width":640,"height":860,"z":1,"z":2})",
                  std::nullopt},
        ParseCase{"missing_key", R"({"x":10,"y":-20,"width":640})", std::nullopt},
        ParseCase{"fraction", R"({"x":10.5,"y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"integral_float", R"({"x":10,"y":-20,"width":640.0,"height":860})", std::nullopt},
        ParseCase{"exponent", R"({"x":1e1,"y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"negative_width", R"({"x":10,"y":-20,"width":-640,"height":860})", std::nullopt},
        ParseCase{"x_above_i32", R"({"x":2147483648,"y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"y_below_i32", R"({"x":10,"y":-2147483649,"width":640,"height":860})", std::nullopt},
        ParseCase{"height_above_u32", R"({"x":10,"y":-20,"width":640,"height":4294967296})", std::nullopt},
        ParseCase{"beyond_u64", R"({"x":10,"y":-20,"width":640,"height":18446744073709551616})",
                  std::nullopt},
        ParseCase{"text_value", R"({"x":"10","y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"null_value", R"({"x":null,"y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"bool_value", R"({"x":true,"y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"nested_value", R"({"x":[10],"y":-20,"width":640,"height":860})", std::nullopt},
        ParseCase{"array_too_short", "[10, -20, 640]", std::nullopt},
        ParseCase{"array_too_long", "[10, -20, 640, 860, 1]", std::nullopt},
        ParseCase{"array_fraction", "[10, -20, 640.5, 860]", std::nullopt},
        ParseCase{"array_nested", "[10, -20, [640], 860]", std::nullopt},
        ParseCase{"bare_number", "640", std::nullopt}, ParseCase{"empty", "", std::nullopt},
        ParseCase{"truncated", R"({"x":10,"y":-20,"width":640,"height":8)", std::nullopt},
        ParseCase{"trailing_text", R"({"x":10,"y":-20,"width":640,"height":860} x)", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverlapCase {
  const char* name;
  int64_t x, y, w, h;
  bool expected;
};
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OnScreen : public ::testing::TestWithParam<OverlapCase> {};

// Two monitors side by side: 1920x1080 at 0,0 and 1280x1024 at 1920,0.
TEST_P(OnScreen, OverlapIsStrict) {
  const std::vector<Monitor> monitors{
      {"a", Rect{{0, 0}, {1920, 1080}}, Rect{{0, 0}, {1920, 1040}}, 1.0},
      {"b", Rect{{1920, 0}, {1280, 1024}}, Rect{{1920, 0}, {1280, 1024}}, 1.0}};
  const auto& c = GetParam();
  EXPECT_EQ(wm::on_any_monitor(c.x, c.y, c.w, c.h, monitors), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnScreen,
    ::testing::Values(OverlapCase{"inside_first", 100, 100, 640, 860, true},
                      OverlapCase{"inside_second", 2000, 10, 640, 860, true},
                      OverlapCase{"right_edge_on_left_edge", -640, 0, 640, 860, false},
                      OverlapCase{"one_pixel_over_left_edge", -639, 0, 640, 860, true},
                      OverlapCase{"left_edge_on_right_edge", 3200, 0, 640, 860, false},
                      OverlapCase{"bottom_edge_on_top_edge", 0, -860, 640, 860, false},
                      OverlapCase{"below_second_only_gap", 1920, 1024, 640, 10, false},
                      OverlapCase{"top_edge_on_bottom_edge", 0, 1080, 640, 860, false},
                      OverlapCase{"spanning_both", 1800, 0, 400, 400, true},
                      OverlapCase{"max_x_max_width", INT32_MAX, 0, UINT32_MAX, 100, false},
                      OverlapCase{"min_x_max_width_reaches_in", INT32_MIN, 0, UINT32_MAX, 100, true},
                      OverlapCase{"min_x_small_width", INT32_MIN, 0, 200, 100, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnScreen, NoMonitorsMeansOffScreen) { EXPECT_FALSE(wm::on_any_monitor(0, 0, 640, 860, {})); }

BoundsStep size_step(uint32_t w, uint32_t h) { return {BoundsStep::SetSize, {w, h}, {}}; }
BoundsStep pos_step(int32_t x, int32_t y) { return {BoundsStep::SetPosition, {}, {x, y}}; }

TEST(RestoreSteps, OnScreenRecordSetsSizeAndPositionTwice) {
  const std::vector<Monitor> monitors{{"a", Rect{{0, 0}, {1920, 1080}}, Rect{{0, 0}, {1920, 1040}}, 1.0}};
  EXPECT_EQ(wm::restore_steps({100, 50, 700, 900}, monitors),
            (std::vector<BoundsStep>{size_step(700, 900), pos_step(100, 50), size_step(700, 900),
                                     pos_step(100, 50)}));
}

TEST(RestoreSteps, OffScreenOrUnknownMonitorsSetOnlyTheSize) {
  const std::vector<Monitor> monitors{{"a", Rect{{0, 0}, {1920, 1080}}, Rect{{0, 0}, {1920, 1040}}, 1.0}};
  const std::vector<BoundsStep> size_only{size_step(700, 900), size_step(700, 900)};
  EXPECT_EQ(wm::restore_steps({4000, 50, 700, 900}, monitors), size_only);  // a monitor that is gone
  EXPECT_EQ(wm::restore_steps({100, 50, 700, 900}, std::nullopt), size_only);
}

TEST(RestoreSteps, SmallRecordsAreIgnoredWhole) {
  const std::vector<Monitor> monitors{{"a", Rect{{0, 0}, {1920, 1080}}, Rect{{0, 0}, {1920, 1040}}, 1.0}};
  EXPECT_TRUE(wm::restore_steps({0, 0, 199, 900}, monitors).empty());
  EXPECT_TRUE(wm::restore_steps({0, 0, 900, 199}, monitors).empty());
  EXPECT_EQ(wm::restore_steps({0, 0, 200, 200}, monitors).size(), 4u);
}

struct FitCase {
  const char* name;
  wm::shell::Position position;
  wm::shell::Size size;
  Rect work_area;
  std::optional<wm::Fit> expected;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitIntoWorkArea : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitIntoWorkArea, ShrinksAndClampsOnlyWhenLarger) {
  const auto& c = GetParam();
  EXPECT_EQ(wm::fit_into_work_area(c.position, c.size, c.work_area), c.expected);
}

const Rect kWork{{0, 0}, {1920, 1040}};

INSTANTIATE_TEST_SUITE_P(
    Cases, FitIntoWorkArea,
    ::testing::Values(
        FitCase{"fits", {640, 90}, {640, 860}, kWork, std::nullopt},
        FitCase{"fits_but_partly_outside", {1800, 900}, {640, 860}, kWork, std::nullopt},
        FitCase{"taller_moves_to_top_keeps_x",
                {640, -50},
                {640, 860},
                Rect{{0, 0}, {1366, 728}},
                wm::Fit{{640, 728}, {640, 0}}},
        FitCase{"larger_both_ways", {-300, 500}, {2500, 1500}, kWork, wm::Fit{{1920, 1040}, {0, 0}}},
        FitCase{"wider_right_of_area", {1500, 10}, {2000, 500}, kWork, wm::Fit{{1920, 500}, {0, 10}}},
        FitCase{
            "taller_below_area_clamped_up", {100, 900}, {500, 1200}, kWork, wm::Fit{{500, 1040}, {100, 0}}},
        FitCase{"offset_work_area",
                {0, 0},
                {640, 900},
                Rect{{1920, 30}, {1280, 800}},
                wm::Fit{{640, 800}, {1920, 30}}},
        FitCase{"max_x_does_not_overflow",
                {INT32_MAX, 0},
                {640, 2000},
                Rect{{INT32_MAX - 1000, 0}, {1000, 1000}},
                wm::Fit{{640, 1000}, {INT32_MAX - 640, 0}}},
        FitCase{"huge_area_at_max_keeps_position",
                {INT32_MAX - 10, INT32_MIN},
                {UINT32_MAX, UINT32_MAX},
                Rect{{INT32_MAX - 10, INT32_MIN}, {UINT32_MAX - 1, 100}},
                wm::Fit{{UINT32_MAX - 1, 100}, {INT32_MAX - 10, INT32_MIN}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClampToI32, Saturates) {
  EXPECT_EQ(wm::clamp_to_i32(int64_t{INT32_MAX} + 1), INT32_MAX);
  EXPECT_EQ(wm::clamp_to_i32(int64_t{INT32_MIN} - 1), INT32_MIN);
  EXPECT_EQ(wm::clamp_to_i32(-5), -5);
}

}  // namespace
