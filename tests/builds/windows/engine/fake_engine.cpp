// A stand-in engine: its one argument picks what it does.
//   echo        answers every input line with "CWPOB " and the line
//   grandchild  starts a copy of itself that sleeps, prints "child <pid>", then sleeps
//   sleep       sleeps
#include <windows.h>

#include <string>

namespace {

void write_out(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"sleep") {
    Sleep(INFINITE);
  } else if (mode == L"grandchild") {
    // Its own path from the system: argv[0] may be relative to another folder than this one.
    wchar_t self[1024];
    GetModuleFileNameW(nullptr, self, 1024);
    std::wstring command = L"\"" + std::wstring(self) + L"\" sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child))
      return 1;
    write_out("child " + std::to_string(child.dwProcessId) + "\n");
    Sleep(INFINITE);
  } else if (mode == L"echo") {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr) && got == 1) {
      line += c;
      if (c != '\n') continue;
      write_out("CWPOB " + line);
      line.clear();
    }
  }
  return 0;
}
