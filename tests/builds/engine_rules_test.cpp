// The engine's rules that need no process: the idle limit's grammar, where the engine folder
// is, and what a line of its output is.
#include <gtest/gtest.h>

#include <fstream>

#include "builds/engine.h"
#include "builds/unicode_space.h"

namespace wm::builds {
namespace {

namespace fs = std::filesystem;

// Checks with tables of inputs and expected results the rules that decide how the engine is run
// and how its output is read. No engine is started, and only the folder test touches the disk, in
// a tree of its own that it removes at the end. The line and trimming tests work on raw bytes,
// because broken UTF-8 and multi-byte white space are the cases that matter there.
TEST(IdleLimit, ReadsAnUnsignedNumberAndFallsBackTo600) {
  struct Case {
    const char* text;
    uint64_t expected;
  };
  // One plus sign and then digits is all that is accepted, so a minus sign fails even before 0.
  // Zero is a valid limit and not the fallback. The largest 64-bit value is kept, and one more
  // gives 600 instead of wrapping or being clamped.
  const Case cases[] = {
      {nullptr, 600},
      {"30", 30},
      {"+30", 30},
      {"0", 0},
      {"-5", 600},
      {"-0", 600},
      {"", 600},
      {"+", 600},
      {"abc", 600},
      {" 30", 600},
      {"30 ", 600},
      {"1e3", 600},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", 600},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_idle_limit(c.text), c.expected) << (c.text ? c.text : "unset");
}

TEST(EngineFolder, TakesCwPobDirUncheckedElseThePobFolderBesideTheProgram) {
  const fs::path root = fs::temp_directory_path() / ("wickmere-folder-" + std::to_string(::getpid()));
  fs::create_directories(root / "with" / "pob");
  fs::create_directories(root / "without");
  std::ofstream(root / "with" / "pob" / "pob_server.lua") << "-- engine\n";
  using Exe = std::variant<fs::path, std::string>;

  // CW_POB_DIR wins even when nothing is there.
  auto dir = engine_folder(std::string("/nowhere/engine"), Exe(root / "with" / "wickmere"));
  EXPECT_EQ(std::get<fs::path>(dir), fs::absolute("/nowhere/engine"));
  // A relative folder is taken from the current directory. The program's path is an error text
  // here, which must not matter once a folder is given.
  EXPECT_EQ(std::get<fs::path>(engine_folder(std::string("rel"), Exe(std::string("unreadable")))),
            fs::current_path() / "rel");

  EXPECT_EQ(std::get<fs::path>(engine_folder(std::nullopt, Exe(root / "with" / "wickmere"))),
            root / "with" / "pob");
  EXPECT_EQ(std::get<std::string>(engine_folder(std::nullopt, Exe(root / "without" / "wickmere"))),
            "POB_MISSING");
  // A bare file name has no parent folder to look beside, which is a different error from a folder
  // without an engine.
  EXPECT_EQ(std::get<std::string>(engine_folder(std::nullopt, Exe(fs::path("wickmere")))), "no exe folder");
  EXPECT_EQ(std::get<std::string>(engine_folder(std::nullopt, Exe(std::string("Permission denied")))),
            "Permission denied");
  fs::remove_all(root);
}

TEST(AnswerLine, OnlyAMarkedLineAtTheStartIsAnAnswer) {
  using Kind = AnswerLine::Kind;
  struct Case {
    std::string line;
    Kind kind;
    const char* value;  // for Value: the JSON expected
  };
  // An unmarked line is skipped, but bytes that are not UTF-8 are an error even without the
  // marker. After the marker, broken JSON, a second value or 300 nested arrays are errors too.
  const Case cases[] = {
      {"CWPOB {\"a\":1}\n", Kind::Value, R"({"a":1})"},
      {"CWPOB {\"a\":1}\r\n", Kind::Value, R"({"a":1})"},
      {"CWPOB 7 \t\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\xC2\x85\r\n", Kind::Value, "7"},
      {"CWPOB [1, 2]", Kind::Value, "[1,2]"},
      {"CWPOB\n", Kind::Skip, nullptr},
      {"CWPOB   \n", Kind::Skip, nullptr},  // the marker's blank is trimmed away with the rest
      {"CWPO\n", Kind::Skip, nullptr},
      {" CWPOB {}\n", Kind::Skip, nullptr},
      {"cwpob {}\n", Kind::Skip, nullptr},
      {"\n", Kind::Skip, nullptr},
      {" \t \r\n", Kind::Skip, nullptr},
      {"loading scripts...\n", Kind::Skip, nullptr},
      {"CWPOB {\"a\":\n", Kind::Error, nullptr},
      {"CWPOB {} {}\n", Kind::Error, nullptr},
      {"log \xFF line\n", Kind::Error, nullptr},
      {"CWPOB " + std::string(300, '[') + std::string(300, ']'), Kind::Error, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = answer_from_line(c.line);
    EXPECT_EQ(got.kind, c.kind);
    if (c.kind == Kind::Value) {
      EXPECT_EQ(got.value.dump(), c.value);
    }
    if (c.kind == Kind::Error) {
      EXPECT_FALSE(got.error.empty());
    }
  }
  EXPECT_EQ(answer_from_line("x\xC3\x28\n").error, "stream did not contain valid UTF-8");
  // The brackets are never closed, yet the depth is what gets reported, not the early end of the
  // text.
  EXPECT_EQ(answer_from_line("CWPOB " + std::string(300, '[')).error, "nested deeper than 256 levels");
}

TEST(UnicodeSpace, TrimsEveryWhiteSpaceCharacterAndNothingElse) {
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x83 Ada\xC2\xA0Lovelace \xE3\x80\x80"), "Ada\xC2\xA0Lovelace");
  EXPECT_EQ(trim_unicode_space("\xE1\x9A\x80\xE2\x80\xAF\xE2\x81\x9F\x0B\x0C"), "");
  // Not white space: zero-width space, word joiner, a broken sequence.
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x8B"
                               "a\xE2\x81\xA0"),
            "\xE2\x80\x8B"
            "a\xE2\x81\xA0");
  // A0 is the last byte of a no-break space, C2 A0, and E3 80 the start of an ideographic space.
  // Trimming goes by whole characters, so neither fragment is removed.
  EXPECT_EQ(trim_end_unicode_space("a\xA0"), "a\xA0");
  EXPECT_EQ(trim_end_unicode_space("a\xE3\x80"), "a\xE3\x80");
}

}  // namespace
}  // namespace wm::builds
