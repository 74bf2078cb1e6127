// A stand-in for Windows PowerShell running the voice script, placed where the system's
// powershell.exe would be. It records its arguments and every request line (one JSON text a
// line) in the file named by WICKMERE_FAKE_POWERSHELL_RECORD, and answers like the script:
// "OK" after writing a small file at the request's path, or "ERR" and a message when the text
// is "fail".
#include <windows.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/paths.h"
#include "core/windows/wide.h"
#include "windows/child_stdio.h"

using wm::testing::get_stdin_line;
using wm::testing::put_stdout;

int wmain(int argc, wchar_t** argv) {
  wchar_t record_name[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"WICKMERE_FAKE_POWERSHELL_RECORD", record_name, MAX_PATH)) return 2;
  std::ofstream record(std::filesystem::path(record_name), std::ios::app | std::ios::binary);
  nlohmann::json arguments = nlohmann::json::array();
  for (int i = 1; i < argc; ++i) arguments.push_back(wm::win::narrow(argv[i]));
  record << arguments.dump() << '\n' << std::flush;
  std::string line;
  while (get_stdin_line(line)) {
    record << nlohmann::json(line).dump() << '\n' << std::flush;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.substr(tab + 1) == "fail") {
      put_stdout("ERR the synthesizer refused\r\n");
      continue;
    }
    std::ofstream(wm::path_from_utf8(line.substr(0, tab)), std::ios::binary) << "RIFF";
    put_stdout("OK\r\n");
  }
  return 0;
}
