// A stand-in for Windows PowerShell, placed where the program looks for it inside the test's
// wine prefix. It writes its arguments (UTF-8, each ended by a NUL) to the file that
// WICKMERE_FAKE_PS_LOG names, then acts by WICKMERE_FAKE_PS_MODE:
//   reply  a megabyte of blanks, then WICKMERE_FAKE_PS_REPLY in the OEM code page, as
//          PowerShell 5.1 writes a redirected output
//   hang   starts a copy of itself that sleeps, writes that copy's process id to the file
//          WICKMERE_FAKE_PS_CHILD names, and sleeps
//   sleep  sleeps
//   worker answers "OK" (CR LF, as PowerShell ends its lines) to every input line until its
//          input ends
#include <windows.h>

#include <cstdio>
#include <string>

#include "windows/child_stdio.h"

using wm::testing::put_stdout;

namespace {

std::wstring env(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? value : L"";
}

std::string encode(const std::wstring& text, UINT page) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

void write_file(const std::wstring& path, const std::string& bytes) {
  if (path.empty()) return;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = env(L"WICKMERE_FAKE_PS_MODE");
  if (mode == L"sleep") {
    Sleep(INFINITE);
    return 0;
  }
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += encode(argv[i], CP_UTF8) + '\0';
  write_file(env(L"WICKMERE_FAKE_PS_LOG"), arguments);
  if (mode == L"hang") {
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"sleep");
    std::wstring command = L"\"" + std::wstring(argv[0]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &child)) {
      write_file(env(L"WICKMERE_FAKE_PS_CHILD"), std::to_string(child.dwProcessId));
      CloseHandle(child.hThread);
      CloseHandle(child.hProcess);
    }
    Sleep(INFINITE);
  }
  if (mode == L"worker") {
    std::string line;
    while (wm::testing::get_stdin_line(line)) put_stdout("OK\r\n");
    return 0;
  }
  put_stdout(std::string(1 << 20, ' '));
  put_stdout(encode(env(L"WICKMERE_FAKE_PS_REPLY"), GetOEMCP()) + "\r\n");
  return 0;
}
