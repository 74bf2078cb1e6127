#include "shell/windows/process_restart.h"

#include <windows.h>

#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"
#include "shell/windows/instance_lock.h"

namespace wm::shell {

std::filesystem::path program_file() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A full buffer means the path was cut: try again with more room.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> start_program_again(const std::vector<std::string>& arguments) {
  const std::filesystem::path program = program_file();
  if (program.empty()) return win::error_text(GetLastError());
  std::wstring line = win::quote_argument(program.native());
  for (const auto& argument : arguments) line += L" " + win::quote_argument(win::widen(argument));
  // The new process would otherwise find this one's lock and hand its arguments back to it.
  release_instance();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    return win::error_text(GetLastError());
  // The new process may bring its window to the front, as this one could.
  AllowSetForegroundWindow(info.dwProcessId);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return std::nullopt;
}

}  // namespace wm::shell
