/*
 * Runs the engine and its process helpers against real child processes. EngineFolder lays out a
 * folder with the fake as bin/luajit.exe and a mode word in pob_server.lua, and options_for()
 * points a PobEngine at it. The fake reads the mode from that script: it either echoes requests or
 * starts a grandchild and falls silent. In the second mode it leaves process ids in pids.txt,
 * which the tests open to see whether those processes have ended. The test of a dying host puts a
 * separate host process between itself and the engine, so that there is something to kill.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "builds/engine.h"
#include "builds/engine_process.h"
#include "core/paths.h"
#include "core/windows/wide.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wm::builds::EngineOptions;
using wm::builds::PobEngine;

// An engine folder under a name outside the ANSI code page, with the fake as its interpreter.
class EngineFolder {
 public:
  explicit EngineFolder(const char* mode) {
    // The process id keeps test processes apart, and the counter keeps apart the folders made
    // within one.
    folder_ = fs::temp_directory_path() / (L"Документы-engine-" + std::to_wstring(GetCurrentProcessId()) +
                                           L"-" + std::to_wstring(++count_));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / L"bin");
    fs::create_directories(folder_ / L"src");
    fs::copy_file(fs::path(wm::win::widen(WICKMERE_FAKE_ENGINE)), folder_ / L"bin" / L"luajit.exe");
    std::ofstream(folder_ / L"pob_server.lua") << mode << '\n';
  }
  ~EngineFolder() {
    // A destructor must not let an exception out, so a failed removal is ignored through the
    // error_code.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  const fs::path& path() const { return folder_; }

  // The engine and grandchild ids the fake recorded, one pair per start.
  std::vector<DWORD> recorded_pids() const {
    std::vector<DWORD> out;
    std::ifstream in(folder_ / L"pids.txt");
    // Reads ids until extraction fails. A pids.txt that was never written gives an empty list.
    for (DWORD pid; in >> pid;) out.push_back(pid);
    return out;
  }

 private:
  fs::path folder_;
  static inline int count_ = 0;
};

// The folder is captured by value, so the options do not depend on the caller's path. The idle
// limit of 100,000 seconds, more than a day, keeps idleness from ending an engine in the middle of
// a test.
EngineOptions options_for(const fs::path& folder) {
  EngineOptions options;
  options.locate_folder = [folder]() -> std::variant<fs::path, std::string> { return folder; };
  options.idle_limit_secs = [] { return uint64_t{100000}; };
  return options;
}

// Whether the process has ended; waits for it, since a kill completes on its own time.
bool ended(HANDLE process) { return WaitForSingleObject(process, 120'000) == WAIT_OBJECT_0; }

// SYNCHRONIZE is needed to wait in ended(), PROCESS_TERMINATE to clean up after a failure. The
// result is null when the process cannot be opened.
HANDLE open_process(DWORD pid) { return OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid); }

TEST(EngineProcess, ProgramIsTheInterpreterInBin) {
  EXPECT_EQ(wm::builds::engine_program(fs::path(L"C:\\pob")), fs::path(L"C:\\pob\\bin\\luajit.exe"));
  auto self = wm::builds::current_executable();
  ASSERT_TRUE(std::holds_alternative<fs::path>(self));
  EXPECT_EQ(std::get<fs::path>(self).extension(), L".exe");
}

TEST(EngineProcess, AnswersFromItsSourceFolderWithNumberedRequests) {
  EngineFolder folder("answer");
  // Declared after the folder, so the engine is destroyed before the folder is removed; Windows
  // does not delete a program file that is still running.
  PobEngine engine(options_for(folder.path()));
  const std::string xml = "<PathOfBuilding>\n  <Build level=\"90\"/>\n</PathOfBuilding>";
  auto first = engine.calc_blocking(xml, 2);
  ASSERT_TRUE(first.value) << first.error;
  EXPECT_EQ((*first.value)["request"]["id"], 1);
  EXPECT_EQ((*first.value)["request"]["mainSocketGroup"], 2);
  // The fake reads one request per line, so the line breaks and quotes in this XML only survive if
  // they are escaped on the way.
  EXPECT_EQ((*first.value)["request"]["xml"], xml);
  // The working folder is the engine's src, even under a name that no ANSI code page holds.
  EXPECT_EQ(wm::path_from_utf8((*first.value)["cwd"].get<std::string>()), folder.path() / L"src");
  auto second = engine.calc_blocking("<x/>", std::nullopt);
  ASSERT_TRUE(second.value) << second.error;
  // The same engine counts on from 1. The missing group is left out of the request, not sent as
  // null.
  EXPECT_EQ((*second.value)["request"]["id"], 2);
  EXPECT_FALSE((*second.value)["request"].contains("mainSocketGroup"));
}

TEST(EngineProcess, CwPobDirOutsideTheAnsiCodePageNamesTheEngineFolder) {
  EngineFolder folder("answer");
  _wputenv_s(L"CW_POB_DIR", folder.path().c_str());
  auto options = options_for(folder.path());
  options.locate_folder = nullptr;  // the program's own: CW_POB_DIR
  auto outcome = PobEngine(options).calc_blocking("<x/>", std::nullopt);
  // An empty value removes the variable. This comes before the assertions, since a failed one
  // would return and leave it set for later tests.
  _wputenv_s(L"CW_POB_DIR", L"");
  ASSERT_TRUE(outcome.value) << outcome.error;
  EXPECT_EQ(wm::path_from_utf8((*outcome.value)["cwd"].get<std::string>()), folder.path() / L"src");
}

TEST(EngineProcess, MissingInterpreterIsAStartError) {
  EngineFolder folder("answer");
  fs::remove(folder.path() / L"bin" / L"luajit.exe");
  PobEngine engine(options_for(folder.path()));
  auto outcome = engine.calc_blocking("<x/>", std::nullopt);
  ASSERT_FALSE(outcome.value);
  EXPECT_TRUE(outcome.error.starts_with("POB_START: ")) << outcome.error;
  EXPECT_GT(outcome.error.size(), std::string("POB_START: ").size());
}

// taskkill /T alone would leave the grandchild, which also holds the engine's output open.
TEST(EngineProcess, DeadlineKillsTheEngineAndWhatItStarted) {
  EngineFolder folder("grandchild");
  auto options = options_for(folder.path());
  // The fake answers ready and then nothing, so this limit is what ends the wait, after 1.5
  // seconds instead of the default.
  options.answer_limit = 1500ms;
  options.watchdog_interval = 50ms;
  PobEngine engine(options);
  auto outcome = engine.calc_blocking("<x/>", std::nullopt);
  ASSERT_FALSE(outcome.value);
  EXPECT_EQ(outcome.error, "POB_STOPPED");
  const auto pids = folder.recorded_pids();
  // Each start records two ids, its own and the grandchild's, so four ids mean two starts.
  ASSERT_EQ(pids.size(), 4u) << "one engine with its grandchild, then the retry's";
  for (DWORD pid : pids) {
    HANDLE process = open_process(pid);
    if (!process) continue;  // already gone and collected
    EXPECT_TRUE(ended(process)) << "process " << pid << " was left running";
    CloseHandle(process);
  }
  EXPECT_FALSE(engine.engine_pid());
}

TEST(EngineProcess, EngineEndsWithTheHost) {
  EngineFolder folder("grandchild");
  HANDLE read_end = nullptr, write_end = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  // Only the write end is meant for the host; the read end stays with the test.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  const std::wstring host = wm::win::widen(WICKMERE_ENGINE_HOST);
  std::wstring line = L"\"" + host + L"\" \"" + folder.path().native() + L"\"";
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(host.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &info));
  // The test's own copy has to go, or the read loop would not see the end of the pipe if the host
  // exited without printing a line.
  CloseHandle(write_end);
  CloseHandle(info.hThread);
  std::string got;
  char c = 0;
  DWORD n = 0;
  while (ReadFile(read_end, &c, 1, &n, nullptr) && n == 1 && c != '\n') got.push_back(c);
  CloseHandle(read_end);
  // The fake writes pids.txt before it says ready, and the host prints only after that, so the
  // file is complete by now.
  const auto pids = folder.recorded_pids();
  ASSERT_EQ(pids.size(), 2u) << "the host said: " << got;
  EXPECT_EQ(std::to_string(pids[0]), got);
  std::vector<HANDLE> left;
  // Opened while the host still runs. An open handle keeps the process object, so the id cannot
  // pass to another process before the wait below.
  for (DWORD pid : pids) left.push_back(open_process(pid));

  TerminateProcess(info.hProcess, 9);
  EXPECT_TRUE(ended(info.hProcess));
  CloseHandle(info.hProcess);
  for (size_t i = 0; i < left.size(); ++i) {
    ASSERT_TRUE(left[i]) << "process " << pids[i] << " not found";
    const bool gone = ended(left[i]);
    EXPECT_TRUE(gone) << "process " << pids[i] << " outlived the host";
    // A process that outlived the host would sleep for ever, so the failed test ends it itself.
    if (!gone) TerminateProcess(left[i], 1);
    CloseHandle(left[i]);
  }
}

TEST(EngineProcess, KillOfAnUnknownIdDoesNothing) {
  // There is nothing to compare: the test passes when both calls return and the test process is
  // still running.
  wm::builds::kill_pid(0);
  wm::builds::kill_pid(-5);
}

}  // namespace
