#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "shell/windows/instance_lock.h"

#ifndef WICKMERE_SECOND_LAUNCH
#error "the build names the second launch"
#endif

namespace {

using wm::shell::InstanceRole;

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

TEST(InstanceLock, ASecondLaunchHandsItsFolderAndArgumentsToTheFirstAndEnds) {
  const std::string identifier = "com.cinderwell.wickmere-test-" + std::to_string(GetCurrentProcessId());
  std::mutex mutex;
  std::string received;
  std::atomic<InstanceRole> role{InstanceRole::Alone};
  std::atomic<DWORD> loop_thread{0};
  std::atomic<bool> ready{false};
  // The first instance: its window lives on this thread, which runs its message loop.
  std::thread first([&] {
    role = wm::shell::claim_instance(identifier, "", [&](const std::string& message) {
      std::lock_guard lock(mutex);
      received = message;
    });
    loop_thread = GetCurrentThreadId();
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
    ready = true;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  while (!ready) std::this_thread::yield();
  ASSERT_EQ(role.load(), InstanceRole::First);

  const std::wstring wide_id(identifier.begin(), identifier.end());
  EXPECT_EQ(launch_second(wide_id, L"--minimized \"two words\""), 0u);
  {
    // The second launch ended only after the first had the message.
    std::lock_guard lock(mutex);
    const auto bar = received.find('|');
    ASSERT_NE(bar, std::string::npos) << received;
    EXPECT_EQ(received.substr(bar), "|--minimized|two words");
    EXPECT_FALSE(received.substr(0, bar).empty());  // the working folder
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
