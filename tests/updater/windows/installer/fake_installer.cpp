// A stand-in for the release's installer: records its arguments, one a line, in the file that
// WICKMERE_INSTALLER_RECORD names (written aside and renamed, so it appears whole), then ends.
#include <windows.h>

#include <string>

#include "core/windows/wide.h"

int wmain(int argc, wchar_t** argv) {
  const wchar_t* record = _wgetenv(L"WICKMERE_INSTALLER_RECORD");
  if (record == nullptr) return 2;
  std::string text;
  for (int i = 1; i < argc; ++i) text += wm::win::narrow(argv[i]) + "\n";
  const std::wstring part = std::wstring(record) + L".part";
  HANDLE file =
      CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return MoveFileExW(part.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
