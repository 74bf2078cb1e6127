#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/plugin_fakes.h"
#include "shell/single_instance.h"
#include "shell/windows/instance_lock.h"

#ifndef WICKMERE_SECOND_LAUNCH
#error "the build names the second launch"
#endif

namespace {

// Runs the second launch with its identifier and arguments; its exit code.
DWORD launch_second(const std::wstring& identifier, const std::wstring& args) {
  const std::string path = WICKMERE_SECOND_LAUNCH;
  std::wstring command = L"\"" + std::wstring(path.begin(), path.end()) + L"\" " + identifier + L" " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 0xFFFFFFFF;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(InstanceLock, ASecondLaunchHandsItsFolderAndArgumentsToTheFirstsCallbackAndEnds) {
  const std::string identifier = "com.cinderwell.wickmere-test-" + std::to_string(GetCurrentProcessId());
  std::mutex mutex;
  std::vector<std::string> received_args;
  std::string received_cwd;
  std::atomic<bool> primary{false};
  std::atomic<DWORD> loop_thread{0};
  std::atomic<bool> ready{false};
  // The first instance: its window lives on this thread, which runs its message loop, as the
  // program's main thread does.
  std::thread first([&] {
    wm::shell::SingleInstanceOptions options;
    options.identifier = identifier;
    options.args = std::vector<std::string>{};
    options.on_second_launch = [&](wm::shell::App&, const std::vector<std::string>& args,
                                   const std::string& cwd) {
      std::lock_guard lock(mutex);
      received_args = args;
      received_cwd = cwd;
    };
    wm::shell::SingleInstance instance(std::move(options));
    wm::shell::fake::FakeApp app;
    instance.start(app);
    primary = instance.is_primary();
    loop_thread = GetCurrentThreadId();
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
    ready = true;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  while (!ready) std::this_thread::yield();
  ASSERT_TRUE(primary.load());

  const std::wstring wide_id(identifier.begin(), identifier.end());
  EXPECT_EQ(launch_second(wide_id, L"--minimized \"two words\" Документы"), 0u);
  {
    // The second launch ended only after the first's callback had run.
    std::lock_guard lock(mutex);
    EXPECT_EQ(received_args, (std::vector<std::string>{"--minimized", "two words", "Документы"}));
    EXPECT_FALSE(received_cwd.empty());
  }
  PostThreadMessageW(loop_thread, WM_QUIT, 0, 0);
  first.join();
}

TEST(InstanceLock, ALockWithNoWindowLetsTheLaunchCarryOnAlone) {
  const std::string identifier = "com.cinderwell.wickmere-orphan-" + std::to_string(GetCurrentProcessId());
  const std::wstring wide_id(identifier.begin(), identifier.end());
  // The lock, held by a first instance that has no window (yet).
  const HANDLE held = CreateMutexW(nullptr, TRUE, wm::shell::instance_mutex_name(identifier).c_str());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(launch_second(wide_id, L""), 11u);
  CloseHandle(held);
  // With nobody holding it, a launch is the first.
  EXPECT_EQ(launch_second(wide_id, L""), 10u);
}

}  // namespace
