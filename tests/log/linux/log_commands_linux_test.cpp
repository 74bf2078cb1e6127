// The log commands over Linux's own odd files (a FIFO, endless devices) and its home folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "core/commands.h"
#include "core/dispatcher.h"
#include "log/log_commands.h"
#include "log/log_commands_fixture.h"
#include "log/log_scan.h"
#include "log/log_tail.h"
#include "log/log_test_support.h"
#include "shell/mock_runtime.h"

namespace wm {
namespace {

using log::testing::TempDir;
using shell::json;

using LinuxLogCommands = log::testing::LogCommandsTest;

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

TEST_F(LinuxLogCommands, OddFilesAnswerAtOnceInsteadOfHangingOrFillingMemory) {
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

TEST_F(LinuxLogCommands, DetectLogFileAnswersNullWhenNothingIsFound) {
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
