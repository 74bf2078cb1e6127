/*
 * Calls the log commands by name through the dispatcher, with JSON arguments, and checks the JSON
 * or the error text that comes back. The fixture gives each test a command table, a mock app and a
 * temporary folder of its own, so files written by one test are not seen by the next. What is
 * checked here is the commands' outer behaviour: where they run, how arguments are refused and how
 * records look.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/commands.h"
#include "core/dispatcher.h"
#include "log/log_commands.h"
#include "log/log_scan.h"
#include "log/log_tail.h"
#include "log_commands_fixture.h"
#include "log_test_support.h"
#include "shell/mock_runtime.h"

namespace wm {
namespace {

using log::testing::TempDir;
using shell::json;

using LogCommands = log::testing::LogCommandsTest;

TEST_F(LogCommands, RunWhereTheyShould) {
  EXPECT_EQ(table_.find("read_log_tail")->runs, Runs::Task);
  EXPECT_EQ(table_.find("log_characters")->runs, Runs::TaskAndPool);
  EXPECT_EQ(table_.find("detect_log_file")->runs, Runs::TaskAndPool);
}

TEST_F(LogCommands, ReadLogTailAnswersTheRecord) {
  const auto path = dir_.write("Client.txt", "one\ntwo\nthr");
  const Answer a = call("read_log_tail", {{"path", path}, {"fromByte", 4}});
  ASSERT_TRUE(a.ok) << a.error;
  // Byte 4 is the start of "two". Its line feed is byte 7, so reading goes on at 8; "thr" has no
  // line feed yet and is held back, though file_size counts it (11).
  EXPECT_EQ(a.value, (json{{"lines", {"two"}}, {"file_size", 11}, {"next_offset", 8}}));

  // An offset far past the end (2^53 - 1, the largest whole number a page can count to exactly) is
  // no error: next_offset comes back as the file size.
  const Answer end = call("read_log_tail", {{"path", path}, {"fromByte", 9007199254740991ull}});
  ASSERT_TRUE(end.ok) << end.error;
  EXPECT_EQ(end.value, (json{{"lines", json::array()}, {"file_size", 11}, {"next_offset", 11}}));
}

TEST_F(LogCommands, ErrorsAreTheSystemTexts) {
  const auto missing = path_to_utf8(dir_.path() / "none.txt");
  const Answer tail = call("read_log_tail", {{"path", missing}, {"fromByte", 0}});
  EXPECT_FALSE(tail.ok);
  EXPECT_EQ(tail.error, wm::testing::missing_file_text());
  const Answer scan = call("log_characters", {{"path", missing}});
  EXPECT_FALSE(scan.ok);
  EXPECT_EQ(scan.error, wm::testing::missing_file_text());
}

TEST_F(LogCommands, ALineLongerThanTheCapIsSkippedAndTheRestIsRead) {
  std::string log = "2025/03/01 10:00:00 1 a [INFO Client 1] : Aria (Monk) is now level 5\n";
  log += std::string(3 * log::kMaxLogLine + 17, 'z');  // no line feed for a long while
  log += "] : Cid (Monk) is now level 9\n";            // still part of the skipped line
  log += "2025/03/01 10:00:02 1 a [INFO Client 1] Async connecting to eu1.login.example:6112\n";
  log += "2025/03/01 10:00:02 1 a [INFO Client 1] : Bram (Monk) is now level 6\n";
  const auto path = dir_.write("Client.txt", log);
  const Answer a = call("log_characters", {{"path", path}});
  ASSERT_TRUE(a.ok) << a.error;
  std::vector<std::string> names;
  for (const auto& c : a.value) names.push_back(c["name"].get<std::string>());
  // Cid is missing because that text belongs to the skipped line. Bram, seen last, comes before
  // Aria.
  EXPECT_EQ(names, (std::vector<std::string>{"Bram", "Aria"}));
}

TEST_F(LogCommands, BadArgumentsNeverReachTheFile) {
  const Answer negative = call("read_log_tail", {{"path", "x"}, {"fromByte", -1}});
  EXPECT_FALSE(negative.ok);
  // Looks only for the argument's name, so the rest of the message may be reworded.
  EXPECT_NE(negative.error.find("fromByte"), std::string::npos) << negative.error;
  const Answer no_path = call("log_characters", json::object());
  EXPECT_FALSE(no_path.ok);
  EXPECT_NE(no_path.error.find("path"), std::string::npos) << no_path.error;
}

TEST_F(LogCommands, LogCharactersAnswersTheList) {
  const auto path =
      dir_.write("Client.txt", "2025/03/01 10:00:00 1 a [INFO Client 1] : Aria (Monk) is now level 5\n");
  const Answer a = call("log_characters", {{"path", path}});
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_EQ(a.value.size(), 1u);
  EXPECT_EQ(a.value[0]["name"], "Aria");
  EXPECT_EQ(a.value[0]["class"], "Monk");
  EXPECT_EQ(a.value[0]["named"], true);
  // The page gets the record's keys in their own order, not sorted.
  const std::string reply = a.to_reply_text();
  // Compared as text, since comparing JSON values would not show the order. Sorted keys would put
  // "class" before "name" and "areas" before "lastSeen".
  EXPECT_LT(reply.find("\"name\""), reply.find("\"class\""));
  EXPECT_LT(reply.find("\"lastSeen\""), reply.find("\"areas\""));

  const Answer empty = call("log_characters", {{"path", dir_.write("Empty.txt", "")}});
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_EQ(empty.value, json::array());
}

}  // namespace
}  // namespace wm
