#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/paths.h"
#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"
#include "updater/update_install.h"

namespace wm::shell {

namespace {

constexpr const wchar_t* kInstallerName = L"wickmere-setup.exe";
// Passive: progress only, no questions; relaunch: start the program again when done.
constexpr const wchar_t* kInstallerArguments = L"/passive /relaunch";

std::string failure(const std::string& what, DWORD error = GetLastError()) {
  return "cannot install the update: " + what + ": " + win::error_text(error);
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

 private:
  HANDLE h_;
};

bool write_all(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

std::filesystem::path temporary_folder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return {};
  return std::filesystem::path(std::wstring(buffer, length));
}

// A folder of its own under the user's temporary folder, which only this user may enter.
std::optional<std::filesystem::path> fresh_folder() {
  const auto base = temporary_folder();
  if (base.empty()) return std::nullopt;
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto folder = base / (L"wickmere-update-" + std::to_wstring(random()));
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// The installer asks for the rights it needs itself: nothing to check beforehand.
std::optional<std::string> check_installable(const std::filesystem::path&) { return std::nullopt; }

bool install_hands_over() { return true; }

std::optional<std::string> install_executable(const std::filesystem::path&, std::string_view bytes) {
  const auto folder = fresh_folder();
  if (!folder) return failure("creating a folder for the installer");
  const auto installer = *folder / kInstallerName;
  {
    Handle file(CreateFileW(installer.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (!file.ok()) return failure("writing the installer");
    if (!write_all(file.get(), bytes) || !FlushFileBuffers(file.get())) {
      const DWORD error = GetLastError();
      CloseHandle(file.get());
      DeleteFileW(installer.c_str());
      RemoveDirectoryW(folder->c_str());
      return failure("writing the installer", error);
    }
  }
  // Held open for reading only while the installer starts, so nobody can change or remove the
  // checked file between the check and the start.
  Handle guard(CreateFileW(installer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!guard.ok()) return failure("reopening the installer");
  std::wstring command = win::quote_argument(installer.native()) + L" " + kInstallerArguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Out of any job of ours, so that it outlives this program, which ends next.
  BOOL started = CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE,
                                CREATE_BREAKAWAY_FROM_JOB | CREATE_UNICODE_ENVIRONMENT, nullptr,
                                folder->c_str(), &startup, &process);
  if (!started && GetLastError() == ERROR_ACCESS_DENIED)  // a job that allows no breaking away
    started = CreateProcessW(installer.c_str(), command.data(), nullptr, nullptr, FALSE,
                             CREATE_UNICODE_ENVIRONMENT, nullptr, folder->c_str(), &startup, &process);
  if (!started) return failure("starting the installer");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return std::nullopt;
}

PrivateFile::PrivateFile() {
  const auto base = temporary_folder();
  std::random_device random;
  for (int attempt = 0; !base.empty() && attempt < 16; ++attempt) {
    const auto name = base / (L"wickmere-download-" + std::to_wstring(random()) + L".tmp");
    // Shared with nobody and gone when closed: only this handle reaches it.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error_ = "cannot create a file for the download: " + win::error_text(GetLastError());
}

PrivateFile::~PrivateFile() {
  if (ok()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool PrivateFile::append(std::string_view data) { return write_all(reinterpret_cast<HANDLE>(handle_), data); }

std::optional<std::string> PrivateFile::read_all() {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return std::nullopt;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string out(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < out.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(file, out.data() + done, chunk, &read, nullptr) || read == 0) return std::nullopt;
    done += read;
  }
  // Appends go on at the end.
  LARGE_INTEGER end{};
  SetFilePointerEx(file, end, nullptr, FILE_END);
  return out;
}

}  // namespace wm::shell
