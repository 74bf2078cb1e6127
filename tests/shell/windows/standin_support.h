// What the tests of the program's Windows pieces share: starting a stand-in and waiting for what
// it reports, without a fixed pause anywhere.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/paths.h"
#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"

namespace standin {

// Generous: a busy machine under wine can take seconds to start a program.
constexpr auto kPatience = std::chrono::seconds(60);

// A fresh folder of its own under the temporary folder, removed with the object.
class TempFolder {
 public:
  explicit TempFolder(const std::wstring& name) {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    path_ = std::filesystem::path(base) / (name + L"-" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Starts program with arguments; its process handle (the caller closes it), or null.
inline HANDLE start(const std::filesystem::path& program, const std::vector<std::wstring>& arguments) {
  std::wstring line = wm::win::quote_argument(program.native());
  for (const auto& argument : arguments) line += L" " + wm::win::quote_argument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

// Waits for the process to end; its exit code, or none when it did not end in time.
inline std::optional<DWORD> finish(HANDLE process) {
  const auto waited = WaitForSingleObject(
      process, static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience).count()));
  DWORD code = 0;
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    return std::nullopt;
  }
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

// The lines of a file once it is there, or none when it never came.
inline std::optional<std::vector<std::string>> await_lines(const std::filesystem::path& file) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of the first "key=value" line of key, or none.
inline std::optional<std::string> value(const std::vector<std::string>& lines, const std::string& key) {
  for (const auto& line : lines)
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return std::nullopt;
}

inline std::vector<std::string> values(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> found;
  for (const auto& line : lines)
    if (line.starts_with(key + "=")) found.push_back(line.substr(key.size() + 1));
  return found;
}

}  // namespace standin
