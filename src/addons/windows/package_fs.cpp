// Package writing on Windows, through the wide API. Each folder on the way to a file is opened
// as itself (a link or junction is refused, never followed) and held open without delete
// sharing until the file is made, so no folder on the way can be renamed or swapped for a link
// meanwhile; the file itself is opened as itself too and refused when it is a link.
#include <windows.h>

#include <random>
#include <utility>

#include "addons/package_fs.h"
#include "core/windows/wide.h"

namespace wm::addons {

namespace fs = std::filesystem;

namespace {

std::string last_error() { return win::error_text(GetLastError()); }

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  void reset() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// The folder itself, held so that it cannot be renamed or removed; none when it is a link or
// not a folder.
Handle open_folder(const fs::path& path, std::string& error) {
  Handle dir(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!dir.ok()) return error = last_error(), Handle();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(dir.get(), &info)) return error = last_error(), Handle();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return error = win::error_text(ERROR_CANT_RESOLVE_FILENAME), Handle();
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return error = win::error_text(ERROR_DIRECTORY), Handle();
  return dir;
}

class HandleFile final : public PackageFile {
 public:
  explicit HandleFile(Handle file) : file_(std::move(file)) {}
  std::optional<std::string> write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const auto want = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
      DWORD wrote = 0;
      if (!WriteFile(file_.get(), bytes.data(), want, &wrote, nullptr)) return last_error();
      bytes.remove_prefix(wrote);
    }
    return std::nullopt;
  }
  std::optional<std::string> close() override {
    if (!CloseHandle(file_.release())) return last_error();
    return std::nullopt;
  }

 private:
  Handle file_;
};

class HandleWriter final : public PackageWriter {
 public:
  HandleWriter(fs::path root, Handle held) : root_(std::move(root)), held_(std::move(held)) {}

  std::optional<std::string> make_folder(const std::vector<std::string>& parts) override {
    std::string error;
    std::vector<Handle> chain;
    if (!walk(parts, parts.size(), chain, error)) return error;
    return std::nullopt;
  }

  std::unique_ptr<PackageFile> create_file(const std::vector<std::string>& parts,
                                           std::string& error) override {
    if (parts.empty()) return error = "empty path", nullptr;
    std::vector<Handle> chain;
    const auto dir = walk(parts, parts.size() - 1, chain, error);
    if (!dir) return nullptr;
    const fs::path path = *dir / win::widen(parts.back());
    // Opened as itself, created when absent, and emptied only once it is known to be a plain
    // file: a link of that name is refused rather than written through.
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.ok()) return error = last_error(), nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return error = last_error(), nullptr;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
      return error = win::error_text(ERROR_CANT_RESOLVE_FILENAME), nullptr;
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
      return error = win::error_text(ERROR_INVALID_NAME), nullptr;
    if (!SetEndOfFile(file.get())) return error = last_error(), nullptr;
    return std::make_unique<HandleFile>(std::move(file));
  }

 private:
  // Creates (as needed) and holds open the first n parts as folders, in order; the path of the
  // last one, or none with the error.
  std::optional<fs::path> walk(const std::vector<std::string>& parts, size_t n, std::vector<Handle>& chain,
                               std::string& error) {
    fs::path at = root_;
    for (size_t i = 0; i < n; ++i) {
      at /= win::widen(parts[i]);
      if (!CreateDirectoryW(at.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return error = last_error(), std::nullopt;
      Handle dir = open_folder(at, error);
      if (!dir.ok()) return std::nullopt;
      chain.push_back(std::move(dir));
    }
    return at;
  }

  fs::path root_;
  Handle held_;
};

std::wstring random_suffix(size_t n) {
  static constexpr wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::wstring s;
  for (size_t i = 0; i < n; ++i) s += kChars[rd() % (std::size(kChars) - 1)];
  return s;
}

bool move(const fs::path& from, const fs::path& to) { return MoveFileExW(from.c_str(), to.c_str(), 0) != 0; }

}  // namespace

std::unique_ptr<PackageWriter> open_package_writer(const fs::path& root, std::string& error) {
  Handle held = open_folder(root, error);
  if (!held.ok()) return nullptr;
  return std::make_unique<HandleWriter>(root, std::move(held));
}

std::optional<fs::path> make_staging_folder(const fs::path& parent, std::string& error) {
  // Letters and digits only: the name differs in more than case from any other try.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = parent / (win::widen(kStagingPrefix) + random_suffix(6));
    if (CreateDirectoryW(path.c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return error = last_error(), std::nullopt;
  }
  return error = win::error_text(ERROR_ALREADY_EXISTS), std::nullopt;
}

std::optional<std::string> swap_into_place(const fs::path& staging, const fs::path& target) {
  // No earlier tree: a plain rename, which refuses to land on one made meanwhile.
  if (move(staging, target)) return std::nullopt;
  const DWORD first = GetLastError();
  if (first != ERROR_ALREADY_EXISTS && first != ERROR_FILE_EXISTS) return win::error_text(first);
  // Windows has no exchange of two folders: move the old tree aside under a name of its own,
  // then the new one in, putting the old one back if that fails.
  const fs::path aside = staging.parent_path() / (win::widen(kStagingPrefix) + L"old-" + random_suffix(8));
  if (!move(target, aside)) return last_error();
  if (!move(staging, target)) {
    const std::string error = last_error();
    move(aside, target);
    return error;
  }
  if (!move(aside, staging)) {
    // The old tree stays at its aside name; the next installation's clean-up removes it.
  }
  return std::nullopt;
}

std::optional<std::string> write_file_atomically(const fs::path& path, std::string_view bytes) {
  const fs::path temp =
      path.parent_path() / (L"." + path.filename().native() + L"." + random_suffix(8) + L".tmp");
  Handle handle(
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.ok()) return last_error();
  HandleFile file(std::move(handle));
  std::optional<std::string> error = file.write(bytes);
  if (auto closed = file.close(); !error) error = closed;
  if (!error && !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = last_error();
  if (error) DeleteFileW(temp.c_str());
  return error;
}

}  // namespace wm::addons
