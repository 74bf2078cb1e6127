// The Windows program's entry point. The program is a GUI-subsystem program (linked with
// -mwindows -municode, see cmake/windows-program.cmake): Windows gives it no console window, and
// its command line arrives as UTF-16 through GetCommandLineW, never through the ANSI code page.
#include <windows.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "core/paths.h"
#include "core/windows/wide.h"
#include "shell/executable.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The program's own path first, as on Linux; the arguments after it, each as UTF-8.
  std::vector<std::string> arguments{wm::path_to_utf8(wm::shell::running_executable())};
  for (auto& argument : wm::win::process_arguments()) arguments.push_back(std::move(argument));
  wm::set_command_line(std::move(arguments));
  wm::run();
}
