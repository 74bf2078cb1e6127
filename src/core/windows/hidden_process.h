// Running a helper program without a window and collecting its output (the PowerShell runs of
// the log search and the voice worker). The program is named by its absolute path, never
// looked up; only the ends of its output pipes are inherited; its output is read while it
// runs, so a full pipe cannot stall it; and it runs in a job object, so that at the deadline,
// or when this process ends, it goes together with every process it started.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wm::win {

struct HiddenRun {
  bool started = false;    // false: error says why
  bool timed_out = false;  // ended at the deadline, with everything it started
  uint32_t exit_code = 0;
  std::string output;  // standard output, as bytes
  std::string error;
};

HiddenRun run_hidden(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                     std::chrono::milliseconds limit);

// One argument quoted for a command line, as the C runtime's and CommandLineToArgvW's parsing
// reads it back.
std::wstring quote_argument(std::wstring_view argument);

// Text in the OEM code page (what PowerShell 5.1 writes to a redirected output), as UTF-8.
std::string oem_to_utf8(std::string_view bytes);

// <Windows folder>\System32\WindowsPowerShell\v1.0\powershell.exe, from the system rather than
// the environment.
std::filesystem::path windows_powershell();

}  // namespace wm::win
