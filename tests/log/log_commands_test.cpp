#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/commands.h"
#include "core/dispatcher.h"
#include "log/log_commands.h"
#include "log/log_scan.h"
#include "log/log_tail.h"
#include "log_test_support.h"
#include "shell/mock_runtime.h"

namespace wm {
namespace {

using log::testing::TempDir;
using shell::json;

class LogCommands : public ::testing::Test {
 protected:
  LogCommands() { register_log_commands(table_); }

  // Through the dispatcher, so that each command runs where its table entry says.
  Answer call(const std::string& name, json args) {
    app_.set_command_handler(
        [this](shell::App& a, shell::Call c) { return dispatch(table_, a, std::move(c)); });
    return app_.call(name, std::move(args));
  }

  CommandTable table_;
  shell::mock::MockApp app_;
  TempDir dir_;
};

TEST_F(LogCommands, RunWhereTheyShould) {
  EXPECT_EQ(table_.find("read_log_tail")->runs, Runs::Task);
  EXPECT_EQ(table_.find("log_characters")->runs, Runs::TaskAndPool);
  EXPECT_EQ(table_.find("detect_log_file")->runs, Runs::TaskAndPool);
}

TEST_F(LogCommands, ReadLogTailAnswersTheRecord) {
  const auto path = dir_.write("Client.txt", "one\ntwo\nthr");
  const Answer a = call("read_log_tail", {{"path", path}, {"fromByte", 4}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, (json{{"lines", {"two"}}, {"file_size", 11}, {"next_offset", 8}}));

  const Answer end = call("read_log_tail", {{"path", path}, {"fromByte", 9007199254740991ull}});
  ASSERT_TRUE(end.ok) << end.error;
  EXPECT_EQ(end.value, (json{{"lines", json::array()}, {"file_size", 11}, {"next_offset", 11}}));
}

TEST_F(LogCommands, ErrorsAreTheSystemTexts) {
  const auto missing = (dir_.path() / "none.txt").string();
  const Answer tail = call("read_log_tail", {{"path", missing}, {"fromByte", 0}});
  EXPECT_FALSE(tail.ok);
  EXPECT_EQ(tail.error, "No such file or directory");
  const Answer scan = call("log_characters", {{"path", missing}});
  EXPECT_FALSE(scan.ok);
  EXPECT_EQ(scan.error, "No such file or directory");
}

// The error text of work run on a thread of its own, or none when it did not answer in time (the
// thread is then left behind, so a hang fails the test instead of stopping the suite).
template <class F>
std::optional<std::string> error_within(std::chrono::seconds limit, F work) {
  auto answer = std::make_shared<std::promise<std::string>>();
  auto future = answer->get_future();
  std::thread([answer, work] {
    const auto a = work();
    answer->set_value(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : "(answered)");
  }).detach();
  if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return future.get();
}

TEST_F(LogCommands, OddFilesAnswerAtOnceInsteadOfHangingOrFillingMemory) {
  const auto fifo = (dir_.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* error;
  };
  const Case cases[] = {{fifo, "not a regular file"},
                        {"/dev/zero", "not a regular file"},
                        {"/dev/urandom", "not a regular file"},
                        {dir_.path().string(), "Is a directory"}};
  for (const auto& c : cases) {
    EXPECT_EQ(error_within(std::chrono::seconds(20), [&] { return log::read_log_tail(c.path, 0); }),
              std::optional<std::string>(c.error))
        << "read_log_tail " << c.path;
    EXPECT_EQ(error_within(std::chrono::seconds(20), [&] { return log::scan_log_characters(c.path); }),
              std::optional<std::string>(c.error))
        << "log_characters " << c.path;
  }
  // Through the commands as well: fifteen pending tails once froze every asynchronous command.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(call("read_log_tail", {{"path", fifo}, {"fromByte", 0}}).error, "not a regular file");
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
  EXPECT_EQ(names, (std::vector<std::string>{"Bram", "Aria"}));
}

TEST_F(LogCommands, BadArgumentsNeverReachTheFile) {
  const Answer negative = call("read_log_tail", {{"path", "x"}, {"fromByte", -1}});
  EXPECT_FALSE(negative.ok);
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
  EXPECT_LT(reply.find("\"name\""), reply.find("\"class\""));
  EXPECT_LT(reply.find("\"lastSeen\""), reply.find("\"areas\""));

  const Answer empty = call("log_characters", {{"path", dir_.write("Empty.txt", "")}});
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_EQ(empty.value, json::array());
}

TEST_F(LogCommands, DetectLogFileAnswersNullWhenNothingIsFound) {
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  ::setenv("HOME", dir_.path().c_str(), 1);
  const Answer a = call("detect_log_file", {{"game", "poe2"}});
  if (old)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(a.value.is_null());
}

}  // namespace
}  // namespace wm
