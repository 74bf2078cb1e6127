// The single-instance rule under the program's own identifier: a second launch hands its working
// folder and arguments to the first and ends; the first gets them on its window's thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "end_to_end/end_to_end.h"
#include "shell/windows/instance_lock.h"

#ifndef WICKMERE_SECOND_LAUNCH
#error "the build names the second launch"
#endif

namespace wm::end_to_end {
namespace {

// The second launch, started in `folder`; its exit code (0: handed over, 10: first, 11: alone).
DWORD launch_second(const fs::path& folder, const std::wstring& arguments) {
  std::wstring line = L"\"" + win::widen(WICKMERE_SECOND_LAUNCH) + L"\" com.cinderwell.wickmere " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process))
    return 0xFFFFFFFF;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(EndToEndInstance, ASecondLaunchHandsItsFolderAndArgumentsToTheFirstAndEnds) {
  Scratch folder(L"instance");
  std::mutex mutex;
  std::string received;
  std::atomic<shell::InstanceRole> role{shell::InstanceRole::Alone};
  std::atomic<DWORD> loop_thread{0};
  std::atomic<bool> ready{false};
  // The first instance: the lock's window lives on this thread, which runs its message loop.
  std::thread first([&] {
    role = shell::claim_instance("com.cinderwell.wickmere", "", [&](const std::string& message) {
      std::lock_guard lock(mutex);
      received = message;
    });
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
    loop_thread = GetCurrentThreadId();
    ready = true;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  ASSERT_TRUE(wait_until([&] { return ready.load(); }));
  ASSERT_EQ(role.load(), shell::InstanceRole::First);

  // Ended with 0, and only after the first had the message.
  EXPECT_EQ(launch_second(folder.path(), L"--minimized \"Client log.txt\""), 0u);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(received, path_to_utf8(folder.path()) + "|--minimized|Client log.txt");
  }
  // Each later launch is handed over in turn.
  EXPECT_EQ(launch_second(folder.path(), L"--no-detect"), 0u);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(received, path_to_utf8(folder.path()) + "|--no-detect");
  }
  PostThreadMessageW(loop_thread, WM_QUIT, 0, 0);
  first.join();
}

}  // namespace
}  // namespace wm::end_to_end
