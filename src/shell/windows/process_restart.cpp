#include "shell/windows/process_restart.h"

#include <windows.h>

#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"
#include "shell/executable.h"
#include "shell/windows/instance_lock.h"

namespace wm::shell {

std::optional<std::string> start_program_again(const std::vector<std::string>& arguments) {
  const std::filesystem::path program = running_executable();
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
