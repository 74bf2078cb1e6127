// The calculation engine's job object: an engine that started a process of its own leaves
// nothing running when its deadline kills it, nor when the host itself is killed. (The system's
// taskkill ignores /T here; the job is what ends the whole tree.)
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "builds/engine.h"
#include "end_to_end/end_to_end.h"

#ifndef WICKMERE_FAKE_ENGINE
#error "the build names the fake engine and its host"
#endif

namespace wm::end_to_end {
namespace {

// An engine folder whose interpreter is the fake, told to start a grandchild that holds the
// engine's output open and then never to answer.
class GrandchildEngine {
 public:
  explicit GrandchildEngine(const std::wstring& what) : folder_(L"engine-" + what) {
    fs::create_directories(folder_.path() / L"bin");
    fs::create_directories(folder_.path() / L"src");
    fs::copy_file(path_from_utf8(WICKMERE_FAKE_ENGINE), folder_.path() / L"bin" / L"luajit.exe");
    std::ofstream(folder_.path() / L"pob_server.lua") << "grandchild\n";
  }
  const fs::path& path() const { return folder_.path(); }
  // The engine's and its grandchild's ids, a pair per start.
  std::vector<DWORD> pids() const {
    std::vector<DWORD> out;
    std::ifstream in(folder_.path() / L"pids.txt");
    for (DWORD pid; in >> pid;) out.push_back(pid);
    return out;
  }

 private:
  Scratch folder_;
};

TEST(EndToEndEngine, TheDeadlineEndsTheEngineAndWhatItStarted) {
  GrandchildEngine folder(L"deadline");
  builds::EngineOptions options;
  options.locate_folder = [&]() -> std::variant<fs::path, std::string> { return folder.path(); };
  options.idle_limit_secs = [] { return uint64_t{100000}; };
  options.answer_limit = 1500ms;
  options.watchdog_interval = 50ms;
  builds::PobEngine engine(options);
  const auto outcome = engine.calc_blocking("<PathOfBuilding/>", std::nullopt);
  ASSERT_FALSE(outcome.value);
  EXPECT_EQ(outcome.error, "POB_STOPPED");
  const auto pids = folder.pids();
  ASSERT_EQ(pids.size(), 4u) << "an engine and its grandchild, then the retry's";
  for (DWORD pid : pids) EXPECT_TRUE(process_ended(pid)) << "process " << pid << " was left running";
  EXPECT_FALSE(engine.engine_pid());
}

TEST(EndToEndEngine, KillingTheHostEndsItsEngineAndWhatTheEngineStarted) {
  GrandchildEngine folder(L"host");
  Program host(WICKMERE_ENGINE_HOST, L"\"" + folder.path().native() + L"\"");
  ASSERT_TRUE(host.started());
  // The pair is written once both run and the engine has answered ready.
  ASSERT_TRUE(wait_until([&] { return folder.pids().size() == 2; }));
  const auto pids = folder.pids();
  std::vector<HANDLE> running;
  for (DWORD pid : pids) {
    running.push_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    ASSERT_NE(running.back(), nullptr) << "process " << pid << " not found";
    EXPECT_EQ(WaitForSingleObject(running.back(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }

  TerminateProcess(host.handle(), 9);
  EXPECT_EQ(host.exit_code(), std::optional<DWORD>(9));
  for (size_t i = 0; i < running.size(); ++i) {
    const bool gone = WaitForSingleObject(running[i], 120'000) == WAIT_OBJECT_0;
    EXPECT_TRUE(gone) << "process " << pids[i] << " outlived the host";
    if (!gone) TerminateProcess(running[i], 1);
    CloseHandle(running[i]);
  }
}

}  // namespace
}  // namespace wm::end_to_end
