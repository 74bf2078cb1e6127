// What the end-to-end program's scenarios share: the host as a page meets it (the command table
// behind the dispatcher, on a mock shell whose folders are the test's own), programs started for
// a scenario and ended with it, and waiting for a state without a fixed sleep.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/commands.h"
#include "core/dispatcher.h"
#include "core/paths.h"
#include "core/windows/wide.h"
#include "shell/mock_runtime.h"

namespace wm::end_to_end {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using shell::Answer;
using shell::json;

// Polls until done() holds, running this thread's window messages in between (windows made on
// it must answer the system while the test waits). False after the limit: the limit is
// generous, never a measure of speed.
template <typename Done>
bool wait_until(Done done, std::chrono::seconds limit = 60s) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A folder of the test's own under the temporary folder, gone with the object. Its name is
// outside the ANSI code page unless a scenario needs one that the OEM code page can spell.
class Scratch {
 public:
  explicit Scratch(const std::wstring& what, const std::wstring& stem = L"Документы")
      : path_(fs::temp_directory_path() /
              (stem + L"-e2e-" + what + L"-" + std::to_wstring(GetCurrentProcessId()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A program started for a scenario (arguments already quoted), in `folder` when one is given;
// ended with the object unless it ended before.
class Program {
 public:
  explicit Program(const std::string& built, const std::wstring& arguments = L"",
                   const fs::path& folder = {}) {
    std::wstring line = L"\"" + win::widen(built) + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &info_) != 0;
    if (started_) CloseHandle(info_.hThread);
  }
  ~Program() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, INFINITE);
    CloseHandle(info_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return started_; }
  DWORD pid() const { return info_.dwProcessId; }
  HANDLE handle() const { return info_.hProcess; }
  // Its exit code once it has ended, within the limit; none while it still runs.
  std::optional<DWORD> exit_code(std::chrono::milliseconds limit = 60s) const {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
      return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION info_{};
};

// Whether the process with this id is gone, waiting for it (a kill completes on the system's
// time). An id that no longer opens is a process already gone and collected.
inline bool process_ended(DWORD pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, 120'000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// The host of a scenario: the program's own commands behind the dispatcher, on a mock shell
// that keeps its configuration in a scratch folder. Made and called on the test's thread (the
// shell's main thread).
template <class AppType = shell::mock::MockApp>
class Host {
 public:
  explicit Host(const fs::path& config, void (*register_commands)(CommandTable&))
      : app_(std::make_unique<AppType>(options(config))) {
    register_commands(*table_);
    auto table = table_;
    app_->set_command_handler(
        [table](shell::App& app, shell::Call call) { return dispatch(*table, app, std::move(call)); });
  }
  AppType& app() { return *app_; }
  // What a page's call answers.
  Answer call(const std::string& name, json args = json::object()) {
    return app_->call(name, std::move(args));
  }

 private:
  static shell::mock::MockOptions options(const fs::path& config) {
    shell::mock::MockOptions o;
    o.config_dir = config;
    o.data_dir = config;
    return o;
  }
  std::shared_ptr<CommandTable> table_ = std::make_shared<CommandTable>();
  std::unique_ptr<AppType> app_;
};

}  // namespace wm::end_to_end
