// A stand-in for the program a scheme is registered to: it writes what it was handed after the
// folder it was registered with into a file of its own there, under another name first so that
// the test never reads half of it.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/windows/wide.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::string text =
      "pid=" + std::to_string(GetCurrentProcessId()) + "\ncount=" + std::to_string(argc - 2) + "\n";
  for (int i = 2; i < argc; ++i) text += "arg=" + wm::win::narrow(argv[i]) + "\n";
  const std::wstring name = std::to_wstring(GetCurrentProcessId());
  {
    std::ofstream out(folder / (name + L".part"), std::ios::binary | std::ios::trunc);
    out << text;
  }
  MoveFileExW((folder / (name + L".part")).c_str(), (folder / (name + L".txt")).c_str(),
              MOVEFILE_REPLACE_EXISTING);
  return 0;
}
