// Wide text and paths for the Windows interfaces, over text/utf16.h: the program keeps UTF-8,
// every Win32 call takes and gives UTF-16. Paths cross through core/paths.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wm::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// The text of a Win32 error code, from the system, without its line end.
std::string error_text(unsigned long code);

}  // namespace wm::win

namespace wm::win {

// The process's arguments from GetCommandLineW, split as the C runtime splits them, as UTF-8;
// without the program itself. What main records with set_command_line on Windows.
std::vector<std::string> process_arguments();

}  // namespace wm::win
