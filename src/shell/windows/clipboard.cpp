#include "shell/windows/clipboard.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/windows/wide.h"

namespace wm::shell {

namespace {

// Long enough for another program to finish its own clipboard call.
constexpr int kAttempts = 50;
constexpr auto kPause = std::chrono::milliseconds(20);

// Opens the clipboard, trying again while another program holds it.
bool open_clipboard(std::string& error) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    std::this_thread::sleep_for(kPause);
  }
  error = "the clipboard is in use by another program (" + win::error_text(GetLastError()) + ")";
  return false;
}

}  // namespace

std::optional<std::string> write_clipboard_text(const std::string& text) {
  const std::wstring wide = win::widen(text);
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return win::error_text(GetLastError());
  void* into = GlobalLock(memory);
  std::memcpy(into, wide.c_str(), bytes);
  GlobalUnlock(memory);
  std::string error;
  if (!open_clipboard(error)) {
    GlobalFree(memory);
    return error;
  }
  EmptyClipboard();
  // The clipboard owns the memory once it is set.
  if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    error = win::error_text(GetLastError());
    GlobalFree(memory);
    CloseClipboard();
    return error;
  }
  CloseClipboard();
  return std::nullopt;
}

Result<std::string> read_clipboard_text() {
  std::string error;
  if (!open_clipboard(error)) return Result<std::string>::failure(error);
  Result<std::string> result = Result<std::string>::failure("the clipboard is empty or holds no text");
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data)); text != nullptr) {
      // Never past the block, whatever the owner put in it.
      const size_t units = GlobalSize(data) / sizeof(wchar_t);
      result = Result<std::string>::success(win::narrow(std::wstring_view(text, wcsnlen(text, units))));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return result;
}

}  // namespace wm::shell
