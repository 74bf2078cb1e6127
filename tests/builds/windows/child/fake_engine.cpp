// A stand-in for the engine's interpreter, placed as bin/luajit.exe of a test engine folder.
// Its one argument is the front door; the first word of that file says what to do:
//   answer      the ready answer, then for each request line one answer with the request and
//               the working folder, after a log line and a blank line; ends at end of input
//   grandchild  starts a copy of itself that holds the output open, records both process ids
//               in pids.txt beside the front door, gives the ready answer and never answers again
// Started with --hold it only waits (the grandchild).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/windows/wide.h"
#include "windows/child_stdio.h"

using wm::testing::get_stdin_line;
using wm::testing::put_stdout;

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"--hold") {
    Sleep(INFINITE);
    return 0;
  }
  if (argc != 2) return 2;
  const std::filesystem::path script(argv[1]);
  std::string mode;
  std::ifstream(script) >> mode;

  if (mode == "grandchild") {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --hold";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info))
      return 3;
    std::ofstream(script.parent_path() / L"pids.txt", std::ios::app)
        << GetCurrentProcessId() << ' ' << info.dwProcessId << '\n';
    put_stdout("CWPOB {\"ready\":true}\n");
    Sleep(INFINITE);
    return 0;
  }

  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  // What reaches the error stream must go nowhere the host reads.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), "noise\n", 6, &written, nullptr);
  put_stdout("loading the scripts\r\n\r\n   \r\nCWPOB {\"ready\":true}\r\n");
  std::string request;
  while (get_stdin_line(request)) {
    nlohmann::json answer;
    answer["cwd"] = wm::win::narrow(cwd);
    answer["request"] = nlohmann::json::parse(request, nullptr, false);
    put_stdout("a log line\n\n" + std::string("CWPOB ") + answer.dump() + "\n");
  }
  return 0;
}
