// Wide text and paths for the Windows interfaces, over text/utf16.h: the program keeps UTF-8,
// every Win32 call takes and gives UTF-16, and every file path is a std::filesystem::path built
// from wide text (the narrow constructors and path::string() go through the ANSI code page).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wm::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// A path from UTF-8 text, and a path's UTF-8 text, without the ANSI code page.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// The text of a Win32 error code, from the system, without its line end.
std::string error_text(unsigned long code);

}  // namespace wm::win

namespace wm::win {

// The process's arguments from GetCommandLineW, split as the C runtime splits them, as UTF-8;
// without the program itself. What main records with set_command_line on Windows.
std::vector<std::string> process_arguments();

}  // namespace wm::win
