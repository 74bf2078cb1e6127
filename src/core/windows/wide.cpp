/*
 * Carries text between the program's UTF-8 and the UTF-16 of Windows. widen and narrow copy
 * between wstring and u16string around the shared converters, and error_text and process_arguments
 * pass what Windows gives them through narrow.
 */
#include "core/windows/wide.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "text/utf16.h"

namespace wm::win {

// wchar_t is UTF-16 on Windows: the two string types hold the same units.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring widen(std::string_view utf8) {
  const std::u16string wide = text::utf8_to_utf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

std::string narrow(std::wstring_view wide) {
  const std::u16string units(wide.begin(), wide.end());
  return text::utf16_to_utf8(units);
}

std::string error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, hence the cast and the LocalFree. Inserts are ignored because
  // no arguments are supplied for placeholders such as %1.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) return "Windows error " + std::to_string(code);
  return narrow(message);
}

}  // namespace wm::win

namespace wm::win {

std::vector<std::string> process_arguments() {
  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (parsed == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(parsed[i]));
  // The array and its strings are one block, so a single LocalFree releases them.
  LocalFree(parsed);
  return arguments;
}

}  // namespace wm::win
