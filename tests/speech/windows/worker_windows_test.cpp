#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/windows/hidden_process.h"
#include "speech/worker.h"

#ifndef WICKMERE_FAKE_POWERSHELL
#error "the build names the fake PowerShell"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wm::speech::Clock;
using Io = wm::speech::WorkerProcess::Io;

// Binary mode keeps zero bytes and line ends as they are, which the comparison of the log relies
// on. A missing file reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class WindowsWorker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path target = wm::win::windows_powershell();
    fs::create_directories(target.parent_path());
    // The path is widened byte by byte below, which is right only for ASCII, so the build folder
    // must have an ASCII path.
    const std::string built = WICKMERE_FAKE_POWERSHELL;
    // FALSE lets the copy replace a file that is already there.
    ASSERT_TRUE(CopyFileW(std::wstring(built.begin(), built.end()).c_str(), target.c_str(), FALSE))
        << GetLastError();
  }
  void SetUp() override {
    log_ = fs::temp_directory_path() / (L"wickmere-worker-" + std::to_wstring(GetCurrentProcessId()));
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_LOG", log_.c_str());
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"worker");
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", nullptr);
    fs::remove(log_);
  }
  fs::path log_;
};

TEST_F(WindowsWorker, PowerShellGetsTheScriptByteForByteAndAnswersEachLine) {
  EXPECT_EQ(wm::speech::default_worker_program(), wm::win::windows_powershell());
  auto spawned = wm::speech::start_worker_process(wm::speech::default_worker_program());
  ASSERT_TRUE(spawned.process) << spawned.error;
  auto& worker = *spawned.process;
  EXPECT_TRUE(worker.running());
  // A request is one line: path, tab, text. The second one carries letters outside ASCII as UTF-8.
  for (const char* request : {"C:\\Temp\\a.wav\tCiao, esule\n", "C:\\Temp\\b.wav\tÈ già notte\n"}) {
    // Deadlines are points in time, so each is worked out anew and every step gets its own 30
    // seconds.
    EXPECT_EQ(worker.write_all(request, Clock::now() + 30s).status, Io::Done);
    const Io reply = worker.read_line(Clock::now() + 30s);
    EXPECT_EQ(reply.status, Io::Done);
    EXPECT_EQ(wm::speech::reply_error(reply.text), std::nullopt) << reply.text;
  }
  std::string expected;
  // The log holds each argument followed by a zero byte, so the script's own spaces and quotes
  // cannot blur where an argument ends.
  for (const std::string& part : {std::string("-NoProfile"), std::string("-NonInteractive"),
                                  std::string("-Command"), std::string(wm::speech::kPowerShellWorkerScript)})
    expected += part + '\0';
  EXPECT_EQ(read_file(log_), expected);
  worker.end();
  EXPECT_FALSE(worker.running());
}

TEST_F(WindowsWorker, ASilentWorkerTimesOutAndEnds) {
  // Replaces the mode chosen in SetUp, and has to come before the start for the child to see it.
  SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"sleep");
  auto spawned = wm::speech::start_worker_process(wm::speech::default_worker_program());
  ASSERT_TRUE(spawned.process) << spawned.error;
  EXPECT_EQ(spawned.process->read_line(Clock::now() + 300ms).status, Io::TimedOut);
  // A timeout leaves the process running; ending it is a separate step.
  spawned.process->end();
  EXPECT_FALSE(spawned.process->running());
}

TEST_F(WindowsWorker, AMissingProgramIsTheSystemsError) {
  auto spawned = wm::speech::start_worker_process(L"C:\\nowhere\\powershell.exe");
  EXPECT_FALSE(spawned.process);
  // The text comes from the system, so only its presence is checked.
  EXPECT_FALSE(spawned.error.empty());
}

}  // namespace
