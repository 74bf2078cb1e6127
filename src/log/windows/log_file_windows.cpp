// The client log on Windows, opened with every sharing flag: the game goes on appending to it,
// and may rename or delete it, while it is open here.
#include <windows.h>

#include "core/windows/wide.h"
#include "log/log_file.h"

namespace wm::log {

namespace {
HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::string last_error() { return win::error_text(GetLastError()); }
}  // namespace

SharedReadFile::~SharedReadFile() {
  if (handle_ != -1) CloseHandle(as_handle(handle_));
}

std::string SharedReadFile::open(const std::string& path) {
  const HANDLE file = CreateFileW(win::widen(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  // Only a file on a disk goes on: a pipe or a device could hang a read or never end.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kNotARegularFile;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return {};
}

std::string SharedReadFile::size(uint64_t* out) const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(as_handle(handle_), &size)) return last_error();
  *out = static_cast<uint64_t>(size.QuadPart);
  return {};
}

std::string SharedReadFile::read_at(uint64_t offset, char* buf, size_t n, size_t* got) const {
  // A read at an offset moves the file position: it is put back, as a positioned read on
  // POSIX leaves it.
  LARGE_INTEGER position{};
  const LARGE_INTEGER zero{};
  if (!SetFilePointerEx(as_handle(handle_), zero, &position, FILE_CURRENT)) return last_error();
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  const BOOL ok = ReadFile(as_handle(handle_), buf, chunk, &read, &at);
  const DWORD error = GetLastError();
  SetFilePointerEx(as_handle(handle_), position, nullptr, FILE_BEGIN);
  if (!ok && error != ERROR_HANDLE_EOF) return win::error_text(error);
  *got = ok ? read : 0;
  return {};
}

std::string SharedReadFile::read(char* buf, size_t n, size_t* got) {
  DWORD read = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  if (!ReadFile(as_handle(handle_), buf, chunk, &read, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF)
      read = 0;
    else
      return last_error();
  }
  *got = read;
  return {};
}

}  // namespace wm::log
