/*
 * Checks how wm::Args reads typed values out of a JSON argument object, what wm::ArgError says
 * when it cannot, and how wm::CommandTable looks names up and refuses duplicates. The rows of one
 * table feed one parameterised test: a row's JSON text is parsed, wrapped in Args and read through
 * decode(), which turns each kind's result back into JSON so that a single comparison serves them
 * all. A leading "!" in a row sends it down the error branch instead. Bytes payloads and the
 * command table have plain tests of their own.
 */
#include <gtest/gtest.h>

#include "case_name.h"
#include "core/commands.h"

namespace {

using wm::Args;
using wm::json;

// Decodes one argument "v" of the given kind and returns it as JSON (null for none).
json decode(const std::string& kind, const Args& a) {
  // An empty optional becomes JSON null, so the opt_ rows expect the text null both for a missing
  // key and for an explicit null.
  auto opt = [](const auto& o) { return o ? json(*o) : json(nullptr); };
  if (kind == "text") return a.text("v");
  if (kind == "opt_text") return opt(a.opt_text("v"));
  if (kind == "boolean") return a.boolean("v");
  if (kind == "u64") return a.u64("v");
  if (kind == "opt_u64") return opt(a.opt_u64("v"));
  if (kind == "u32") return a.u32("v");
  if (kind == "i32") return a.i32("v");
  if (kind == "opt_i32") return opt(a.opt_i32("v"));
  if (kind == "f32") return a.f32("v");
  if (kind == "opt_f32") return opt(a.opt_f32("v"));
  if (kind == "f64") return a.f64("v");
  if (kind == "bytes") return a.bytes("v");
  if (kind == "opt_text_map") return opt(a.opt_text_map("v"));
  if (kind == "any") return a.any("v");
  if (kind == "opt_any") return opt(a.opt_any("v"));
  // A misspelt kind in the table ends up here. The exception is not an ArgError, so the error
  // branch does not take it for a decoder's message and the test fails.
  throw std::logic_error("unknown kind " + kind);
}

struct Case {
  const char* kind;
  const char* args;      // the argument object, as JSON text
  const char* expected;  // the decoded value as JSON text, or the decoder's message after "!"
};
// GoogleTest finds this by its name and signature and uses it to show the parameter in failure
// reports.
void PrintTo(const Case& p, std::ostream* os) { *os << std::string(p.kind) + " " + p.args; }

// Many rows sit on either side of a limit. 18446744073709551615 is the largest u64; one more no
// longer fits an integer, so the parser hands over a floating point number and the message speaks
// of an invalid type. 4294967296 for a u32 is still an integer, only too large, hence an invalid
// value.
const Case kCases[] = {
    {"text", R"({"v": "hé \"q\""})", R"("hé \"q\"")"},
    {"text", R"({"v": ""})", R"("")"},
    {"text", R"({})", "!command cmd missing required key v"},
    {"text", R"({"v": null})", "!invalid type: null, expected a string"},
    {"text", R"({"v": 5})", "!invalid type: integer `5`, expected a string"},
    {"text", R"({"v": ["a"]})", "!invalid type: sequence, expected a string"},
    {"opt_text", R"({})", "null"},
    {"opt_text", R"({"v": null})", "null"},
    {"opt_text", R"({"v": true})", "!invalid type: boolean `true`, expected a string"},
    {"boolean", R"({"v": false})", "false"},
    {"boolean", R"({"v": "yes"})", R"(!invalid type: string "yes", expected a boolean)"},
    {"boolean", R"({"v": 1})", "!invalid type: integer `1`, expected a boolean"},
    {"u64", R"({"v": 18446744073709551615})", "18446744073709551615"},
    {"u64", R"({"v": 0})", "0"},
    {"u64", R"({"v": -1})", "!invalid value: integer `-1`, expected u64"},
    {"u64", R"({"v": 1.5})", "!invalid type: floating point `1.5`, expected u64"},
    {"u64", R"({"v": 2.0})", "!invalid type: floating point `2.0`, expected u64"},
    {"u64", R"({"v": 18446744073709551616})",
     "!invalid type: floating point `1.8446744073709552e+19`, expected u64"},
    {"u64", R"({"v": "7"})", R"(!invalid type: string "7", expected u64)"},
    {"opt_u64", R"({"v": null})", "null"},
    {"opt_u64", R"({"v": 3600})", "3600"},
    {"u32", R"({"v": 4294967295})", "4294967295"},
    {"u32", R"({"v": 4294967296})", "!invalid value: integer `4294967296`, expected u32"},
    {"u32", R"({"v": -3})", "!invalid value: integer `-3`, expected u32"},
    {"i32", R"({"v": -2147483648})", "-2147483648"},
    {"i32", R"({"v": 2147483648})", "!invalid value: integer `2147483648`, expected i32"},
    {"i32", R"({"v": -2147483649})", "!invalid value: integer `-2147483649`, expected i32"},
    {"opt_i32", R"({"v": 0.5})", "!invalid type: floating point `0.5`, expected i32"},
    {"f32", R"({"v": 0.5})", "0.5"},
    {"f32", R"({"v": 2})", "2.0"},
    {"f32", R"({"v": 1e39})", "!invalid value: floating point `1e+39`, expected f32"},
    {"opt_f32", R"({"v": "fast"})", R"(!invalid type: string "fast", expected f32)"},
    {"f64", R"({"v": -12.25})", "-12.25"},
    {"f64", R"({"v": {}})", "!invalid type: map, expected f64"},
    {"bytes", R"({"v": [0, 127, 255]})", "[0,127,255]"},
    {"bytes", R"({"v": []})", "[]"},
    {"bytes", R"({"v": [1, 256]})", "!invalid value: integer `256`, expected u8"},
    {"bytes", R"({"v": [-1]})", "!invalid value: integer `-1`, expected u8"},
    {"bytes", R"({"v": [1.5]})", "!invalid type: floating point `1.5`, expected u8"},
    {"bytes", R"({"v": "AAEC"})", R"(!invalid type: string "AAEC", expected a sequence)"},
    {"opt_text_map", R"({"v": {"a": "1"}})", R"({"a":"1"})"},
    {"opt_text_map", R"({"v": null})", "null"},
    {"opt_text_map", R"({"v": {"a": 1}})", "!invalid type: integer `1`, expected a string"},
    {"opt_text_map", R"({"v": []})", "!invalid type: sequence, expected a map"},
    {"any", R"({"v": {"x": [1]}})", R"({"x":[1]})"},
    {"any", R"({"v": null})", "null"},
    {"any", R"({})", "!command cmd missing required key v"},
    {"opt_any", R"({})", "null"},
};

class ArgsDecoding : public ::testing::TestWithParam<Case> {};

TEST_P(ArgsDecoding, DecodesOrReportsInTheStandardForm) {
  const Case& c = GetParam();
  const json args = json::parse(c.args);
  // The last argument says whether the call carried a bytes payload; it is false for these JSON
  // objects and true in the payload test below.
  Args a("cmd", args, false);
  const std::string expected = c.expected;
  if (expected.starts_with("!")) {
    try {
      decode(c.kind, a);
      FAIL() << "expected an error for " << c.kind << " " << c.args;
    } catch (const wm::ArgError& e) {
      // The rows leave out the prefix that all these errors share, and substr(1) drops the "!".
      // "!command cmd missing required key v" is thus checked as "invalid args `v` for command
      // `cmd`: command cmd missing required key v".
      EXPECT_EQ(e.what(), "invalid args `v` for command `cmd`: " + expected.substr(1));
    }
  } else {
    // Both sides are compared as JSON values, so the spacing of the expected text plays no part.
    EXPECT_EQ(decode(c.kind, a), json::parse(expected)) << c.kind << " " << c.args;
  }
}

// GoogleTest needs distinct names within a suite. The opt_text_map rows with {"a": "1"} and {"a":
// 1} both reduce to opt_text_map_v_a_1, so the second one becomes opt_text_map_v_a_1_2.
INSTANTIATE_TEST_SUITE_P(Kinds, ArgsDecoding, ::testing::ValuesIn(kCases),
                         WM_CASE_NAME(std::string(p.kind) + " " + p.args));

TEST(Args, BytesPayloadFailsEveryArgumentOptionalOnesToo) {
  const json args = json::array({1, 2, 3});
  Args a("tts_play_audio", args, true);
  const std::string expected =
      "invalid args `deviceName` for command `tts_play_audio`: command tts_play_audio expected a value for "
      "key "
      "deviceName but the IPC call used a bytes payload";
  // An optional read gives null for a missing key, but a bytes payload has no keys to look in, so
  // here it has to throw as well.
  try {
    (void)a.opt_text("deviceName");
    FAIL();
  } catch (const wm::ArgError& e) {
    EXPECT_EQ(e.what(), expected);
  }
}

TEST(CommandTable, FindsOnlyTheExactName) {
  wm::CommandTable table;
  table.add("store_get", wm::Runs::MainThread, [](wm::CommandContext&) { return wm::Answer::success(); });
  EXPECT_NE(table.find("store_get"), nullptr);
  // Near misses in case, surrounding blanks, length and a trailing newline: the lookup must
  // neither trim, fold case nor match a prefix.
  for (const char* name : {"Store_get", "store_get ", " store_get", "store", "store_get\n", "store_gets", ""})
    EXPECT_EQ(table.find(name), nullptr) << '"' << name << '"';
}

TEST(CommandTable, RegisteringANameTwiceIsAFault) {
  wm::CommandTable table;
  auto handler = [](wm::CommandContext&) { return wm::Answer::success(); };
  table.add("x", wm::Runs::MainThread, handler);
  // The second registration asks for a different Runs value, yet the name alone makes it a
  // duplicate.
  EXPECT_THROW(table.add("x", wm::Runs::Task, handler), std::runtime_error);
}

}  // namespace
