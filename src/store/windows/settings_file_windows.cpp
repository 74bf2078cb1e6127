// Reading and replacing settings.json on Windows: the file is read with every sharing flag, and
// replaced with MoveFileExW (replace, write through) under a lock file beside it that every save
// of every instance opens alone.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "core/windows/wide.h"
#include "store/settings_file.h"
#include "store/settings_store.h"

namespace wm {

namespace fs = std::filesystem;

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  void reset(HANDLE h) {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }
  HANDLE release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

std::string last_error() { return win::error_text(GetLastError()); }

constexpr auto kLockWait = std::chrono::seconds(5);

// True while another process holds the file in a way that lets the call succeed a moment later
// (a save of another instance, a scanner looking at the new file).
bool busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

std::optional<std::string> write_all(HANDLE file, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
    if (!WriteFile(file, p, chunk, &written, nullptr)) return last_error();
    p += written;
    left -= written;
  }
  return std::nullopt;
}

std::wstring unique_suffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  return L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L"-" +
         std::to_wstring(random());
}

}  // namespace

ReadOutcome read_settings_bytes(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return {ReadKind::Missing, {}, {}};
    return {ReadKind::Failed, {}, win::error_text(e)};
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {ReadKind::Unusable, {}, {}};
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return {ReadKind::Missing, {}, {}};
    return {ReadKind::Failed, {}, win::error_text(e)};
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return {ReadKind::Unusable, {}, {}};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return {ReadKind::Failed, {}, last_error()};
  if (static_cast<uint64_t>(size.QuadPart) > kMaxSettingsFile) return {ReadKind::Unusable, {}, {}};
  std::string text(static_cast<size_t>(size.QuadPart) + 1, '\0');
  size_t have = 0;
  for (;;) {
    if (have == text.size()) {
      if (text.size() > kMaxSettingsFile) return {ReadKind::Unusable, {}, {}};  // it grew while read
      text.resize(std::min<size_t>(text.size() * 2, kMaxSettingsFile + 1));
    }
    DWORD got = 0;
    if (!ReadFile(file.get(), text.data() + have, static_cast<DWORD>(text.size() - have), &got, nullptr))
      return {ReadKind::Failed, {}, last_error()};
    if (got == 0) break;
    have += got;
  }
  if (have > kMaxSettingsFile) return {ReadKind::Unusable, {}, {}};
  text.resize(have);
  return {ReadKind::Text, std::move(text), {}};
}

std::optional<std::string> replace_settings_file(const fs::path& target, const std::string& text) {
  const fs::path folder = target.parent_path();
  const std::wstring temp_prefix = target.filename().native() + L".tmp";
  const auto give_up = std::chrono::steady_clock::now() + kLockWait;

  // The lock: a file opened with no sharing, closed (and so released) when the save ends, also
  // when the process dies.
  const fs::path lock_path = folder / (target.filename().native() + L".lock");
  Handle lock(INVALID_HANDLE_VALUE);
  for (;;) {
    lock.reset(CreateFileW(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (lock.get() != INVALID_HANDLE_VALUE) break;
    if (!busy(GetLastError())) return last_error();
    if (std::chrono::steady_clock::now() >= give_up) return "the settings are being saved by another process";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // Temporary files of saves that never finished: no other save can be using one now.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().native().starts_with(temp_prefix)) fs::remove(it->path(), ec);
  }

  fs::path temp;
  Handle file(INVALID_HANDLE_VALUE);
  for (int attempt = 0; file.get() == INVALID_HANDLE_VALUE && attempt < 16; ++attempt) {
    temp = folder / (temp_prefix + unique_suffix());
    file.reset(
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return last_error();
  }
  if (file.get() == INVALID_HANDLE_VALUE) return win::error_text(ERROR_FILE_EXISTS);
  auto error = write_all(file.get(), text);
  // Without this the move can reach the disk before the data does, and a power loss then
  // leaves an empty settings.json, which the next start sets aside: every setting lost.
  if (!error && !FlushFileBuffers(file.get())) error = last_error();
  CloseHandle(file.release());
  while (!error) {
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
    const DWORD e = GetLastError();
    // A reader that did not share deletion holds the old file: wait for it a little.
    if (!busy(e) || std::chrono::steady_clock::now() >= give_up)
      error = win::error_text(e);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (error) {
    DeleteFileW(temp.c_str());
    return error;
  }
  return std::nullopt;
}

}  // namespace wm
