#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "log/log_tail.h"
#include "log_test_support.h"

namespace wm::log {
namespace {

using testing::TempDir;
using Lines = std::vector<std::string>;

LogTailResult ok(const LogTailAnswer& a) {
  if (auto* err = std::get_if<std::string>(&a)) ADD_FAILURE() << "unexpected error: " << *err;
  return std::holds_alternative<LogTailResult>(a) ? std::get<LogTailResult>(a) : LogTailResult{};
}

struct TailCase {
  const char* what;
  std::string content;
  uint64_t from;
  Lines lines;
  uint64_t next_offset;
};
void PrintTo(const TailCase& p, std::ostream* os) { *os << p.what; }

class TailTable : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailTable, AnswersCompleteLinesAndTheNextOffset) {
  const auto& c = GetParam();
  TempDir dir;
  const auto path = dir.write("Client.txt", c.content);
  const auto& r = ok(read_log_tail(path, c.from));
  EXPECT_EQ(r.lines, c.lines);
  EXPECT_EQ(r.next_offset, c.next_offset);
  EXPECT_EQ(r.file_size, c.content.size());
}

constexpr uint64_t kFromEnd = 9007199254740991ull;  // 2^53 - 1, what the front end sends

INSTANTIATE_TEST_SUITE_P(
    Cases, TailTable,
    ::testing::Values(
        TailCase{"whole file", "one\ntwo\n", 0, {"one", "two"}, 8},
        TailCase{"from the middle of the file", "one\ntwo\nthree\n", 4, {"two", "three"}, 14},
        TailCase{"from exactly the size", "one\ntwo\n", 8, {}, 8},
        TailCase{"from 2^53-1", "one\ntwo\n", kFromEnd, {}, 8},
        TailCase{"from the largest offset", "one\n", UINT64_MAX, {}, 4},
        TailCase{"offset past the end of a shrunk log", "new\n", 500, {}, 4},
        TailCase{"last line without its line feed waits", "one\ntwo\nabc", 0, {"one", "two"}, 8},
        TailCase{"nothing complete yet", "abc", 0, {}, 0},
        TailCase{"CR LF line ends", "one\r\ntwo\r\n", 0, {"one", "two"}, 10},
        TailCase{"only one CR is removed", "one\r\r\n", 0, {"one\r"}, 6},
        TailCase{
            "blank lines, CR LF blanks included, are left out", "\none\n\n\r\ntwo\n", 0, {"one", "two"}, 12},
        TailCase{"invalid UTF-8 becomes U+FFFD",
                 "a\xff"
                 "b\n\xe2\x82\n",
                 0,
                 {"a\xEF\xBF\xBD"
                  "b",
                  "\xEF\xBF\xBD"},
                 7},
        TailCase{"empty file", "", 0, {}, 0}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(ReadLogTail, PartialLineIsReadAgainOnceComplete) {
  TempDir dir;
  const auto path = dir.write("Client.txt", "one\ntwo\nabc");
  const auto first = ok(read_log_tail(path, 0));
  ASSERT_EQ(first.next_offset, 8u);
  dir.append(path, "def\n");
  const auto second = ok(read_log_tail(path, first.next_offset));
  EXPECT_EQ(second.lines, Lines{"abcdef"});
  EXPECT_EQ(second.next_offset, 15u);
}

std::string numbered_lines_of_size(size_t size) {
  std::string s;
  s.reserve(size);
  for (int i = 0; s.size() < size; ++i) s += "line " + std::to_string(i) + " " + std::string(40, 'x') + "\n";
  s.resize(size);
  s.back() = '\n';
  return s;
}

TEST(ReadLogTail, LargeBacklogSkipsToTheLastTwoMegabytesAtALineBoundary) {
  TempDir dir;
  const std::string content = numbered_lines_of_size(3 * 1024 * 1024);
  const auto path = dir.write("Client.txt", content);
  const auto r = ok(read_log_tail(path, 0));

  const size_t window_start = content.size() - 2 * 1024 * 1024;
  const size_t first = content.find('\n', window_start) + 1;
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.front(), content.substr(first, content.find('\n', first) - first));
  EXPECT_EQ(r.next_offset, content.size());
  size_t bytes = 0;
  for (const auto& l : r.lines) bytes += l.size() + 1;
  EXPECT_EQ(bytes, content.size() - first);
}

TEST(ReadLogTail, WindowWithoutAnyLineFeedReadsNothingAndMovesToTheEnd) {
  TempDir dir;
  const std::string content = "first\n" + std::string(3 * 1024 * 1024, 'z');
  const auto path = dir.write("Client.txt", content);
  const auto r = ok(read_log_tail(path, 0));
  EXPECT_TRUE(r.lines.empty());
  EXPECT_EQ(r.next_offset, content.size());
}

TEST(ReadLogTail, LineFeedAtTheWindowStartIsTheDroppedPartialLine) {
  TempDir dir;
  // The window begins exactly on a line feed: the line after it is the first one returned.
  const std::string content =
      std::string(1024 * 1024, 'a') + "\n" + std::string(2 * 1024 * 1024 - 4, 'b') + "\nc\n";
  ASSERT_EQ(content.size(), 3u * 1024 * 1024);
  const auto path = dir.write("Client.txt", content);
  const auto r = ok(read_log_tail(path, 0));
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], std::string(2 * 1024 * 1024 - 4, 'b'));
  EXPECT_EQ(r.lines[1], "c");
}

TEST(ReadLogTail, MissingFileAnswersTheSystemText) {
  TempDir dir;
  const auto a = read_log_tail(wm::path_to_utf8(dir.path() / "absent.txt"), 0);
  ASSERT_TRUE(std::holds_alternative<std::string>(a));
  EXPECT_EQ(std::get<std::string>(a), wm::testing::missing_file_text());
}

TEST(ReadLogTail, FolderIsAnError) {
  TempDir dir;
  const auto a = read_log_tail(wm::path_to_utf8(dir.path()), 0);
  ASSERT_TRUE(std::holds_alternative<std::string>(a));
  EXPECT_EQ(std::get<std::string>(a), wm::testing::folder_as_file_text());
}

TEST(ReadLogTail, GrowingFileIsReadOnlyAsFarAsItWasMeasured) {
  TempDir dir;
  const auto path = dir.write("Client.txt", "");
  // A writer appends complete lines while the reader polls. Each answer must end on a line
  // boundary, never at or past the size it reports, and the lines must come in order.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) dir.append(path, "entry " + std::to_string(i) + "\n");
    done = true;
  });
  uint64_t offset = 0;
  int expected = 0;
  bool finished = false;
  while (!finished) {
    finished = done.load();
    const auto r = ok(read_log_tail(path, offset));
    ASSERT_LE(r.next_offset, r.file_size);
    for (const auto& l : r.lines) ASSERT_EQ(l, "entry " + std::to_string(expected++));
    offset = r.next_offset;
  }
  writer.join();
  const auto last = ok(read_log_tail(path, offset));
  for (const auto& l : last.lines) ASSERT_EQ(l, "entry " + std::to_string(expected++));
  EXPECT_EQ(expected, 20000);
}

TEST(ReadLogTail, SnakeCaseKeys) {
  LogTailResult r{{"a"}, 5, 2};
  EXPECT_EQ(to_json(r).dump(), R"({"lines":["a"],"file_size":5,"next_offset":2})");
}

}  // namespace
}  // namespace wm::log
