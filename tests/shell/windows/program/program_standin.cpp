// The Windows program's shape without its web-view shell: the real entry point, resources and
// subsystem, with this run() in place of the program's. What it does is chosen by its first
// argument, and what it finds it writes to the file named by WICKMERE_STANDIN_REPORT:
//   restart <identifier> ...  claims the single instance, then starts itself again with the
//                             same arguments and ends; the second run reports its role and
//                             arguments instead
//   icon                      reports the size the default window icon was loaded at
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "core/command_line.h"
#include "core/paths.h"
#include "core/windows/wide.h"
#include "shell/executable.h"
#include "shell/windows/instance_lock.h"
#include "shell/windows/process_restart.h"
#include "shell/windows/window_icon.h"

namespace {

// Written whole under another name first, so that the test never reads half of it.
void report(const std::string& text) {
  const wchar_t* target = _wgetenv(L"WICKMERE_STANDIN_REPORT");
  if (target == nullptr) return;
  const std::wstring partial = std::wstring(target) + L".part";
  {
    std::ofstream out(std::filesystem::path(partial), std::ios::binary | std::ios::trunc);
    out << text;
  }
  MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING);
}

const char* role_name(wm::shell::InstanceRole role) {
  switch (role) {
    case wm::shell::InstanceRole::First:
      return "first";
    case wm::shell::InstanceRole::HandedOver:
      return "handed-over";
    case wm::shell::InstanceRole::Alone:
      return "alone";
  }
  return "?";
}

int restart(const std::vector<std::string>& line) {
  const std::vector<std::string> arguments(line.begin() + 1, line.end());
  if (arguments.size() < 2) return 2;
  const auto role = wm::shell::claim_instance(arguments[1], "", {});
  if (_wgetenv(L"WICKMERE_STANDIN_RESTARTED") == nullptr) {
    _wputenv_s(L"WICKMERE_STANDIN_RESTARTED", L"1");
    if (auto error = wm::shell::start_program_again(arguments)) {
      report("error=" + *error + "\n");
      return 1;
    }
    return 0;
  }
  std::string text = "role=" + std::string(role_name(role)) + "\n";
  text += "pid=" + std::to_string(GetCurrentProcessId()) + "\n";
  text += "program=" + wm::path_to_utf8(wm::shell::running_executable()) + "\n";
  for (const auto& argument : arguments) text += "arg=" + argument + "\n";
  report(text);
  return 0;
}

int icon() {
  auto loaded = wm::shell::load_default_window_icon();
  if (!loaded) {
    report("icon=none\n");
    return 1;
  }
  report("icon=" + std::to_string(loaded->width()) + "x" + std::to_string(loaded->height()) + "\n" +
         "expected=" + std::to_string(wm::shell::icon_side(GetSystemMetrics(SM_CXICON))) + "\n");
  return 0;
}

}  // namespace

namespace wm {

void run() {
  const auto& line = command_line();
  const std::string mode = line.size() > 1 ? line[1] : "";
  int code = 2;
  if (mode == "restart") code = restart(line);
  if (mode == "icon") code = icon();
  std::exit(code);
}

}  // namespace wm
