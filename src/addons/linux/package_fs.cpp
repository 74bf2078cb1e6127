/*
 * Gives the package code its Linux file operations: creating files and folders under an open root,
 * making a staging folder, swapping two trees, and replacing a single file. Paths below the root
 * are walked one part at a time with the *at calls, each relative to the descriptor of the folder
 * before. Callers pass parts that are already split and free of "..", since each goes to the
 * kernel as it stands. Failures come back as the text of errno, which must be taken before another
 * call can change it.
 */
#include "addons/package_fs.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace wm::addons {

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

// Sole owner of a descriptor, with -1 for none; a move leaves -1 behind, so each descriptor is
// closed once.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class FdFile final : public PackageFile {
 public:
  explicit FdFile(int fd) : fd_(fd) {}
  std::optional<std::string> write(std::string_view bytes) override {
    // write may take fewer bytes than offered, so the rest is offered again: of 10 bytes with 4
    // taken, 6 remain. A call interrupted by a signal is repeated with the same bytes.
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno_text();
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return std::nullopt;
  }
  std::optional<std::string> close() override {
    // Ownership is given up before the close, so the destructor does not close the same number
    // again, even after an error. Call it once: a second call fails with EBADF.
    if (::close(fd_.release()) != 0) return errno_text();
    return std::nullopt;
  }

 private:
  Fd fd_;
};

class FdWriter final : public PackageWriter {
 public:
  explicit FdWriter(int root) : root_(root) {}

  std::optional<std::string> make_folder(const std::vector<std::string>& parts) override {
    std::string error;
    Fd dir = walk(parts, parts.size(), error);
    if (dir.get() < 0) return error;
    return std::nullopt;
  }

  std::unique_ptr<PackageFile> create_file(const std::vector<std::string>& parts,
                                           std::string& error) override {
    // Guards parts.back() and the size minus one below. The comma form, used throughout, sets the
    // error text and then returns the empty result.
    if (parts.empty()) return error = "empty path", nullptr;
    // Parent folders are created on the way, so an archive need not list them: {"dist", "js",
    // "a.js"} walks "dist" and "js", then opens "a.js" there.
    Fd dir = walk(parts, parts.size() - 1, error);
    if (dir.get() < 0) return nullptr;
    // O_TRUNC lets a later entry of the same name replace the earlier one's content; O_NOFOLLOW
    // makes a link in the last place an error.
    const int fd = ::openat(dir.get(), parts.back().c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return error = errno_text(), nullptr;
    return std::make_unique<FdFile>(fd);
  }

 private:
  // Opens (creating as needed) the first n parts as folders, each relative to the one before
  // and never through a link.
  Fd walk(const std::vector<std::string>& parts, size_t n, std::string& error) {
    // A duplicate, so that closing dir on the way down leaves root_ open, and n = 0 still returns
    // a descriptor the caller can own.
    Fd dir(::dup(root_.get()));
    if (dir.get() < 0) return error = errno_text(), Fd();
    for (size_t i = 0; i < n; ++i) {
      const char* name = parts[i].c_str();
      // EEXIST says only that something has this name; the open below then fails unless it is a
      // real folder.
      if (::mkdirat(dir.get(), name, 0755) != 0 && errno != EEXIST) return error = errno_text(), Fd();
      Fd next(::openat(dir.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (next.get() < 0) return error = errno_text(), Fd();
      // The assignment closes the parent, so the number of open descriptors does not grow with
      // depth.
      dir = std::move(next);
    }
    return dir;
  }
  Fd root_;
};

// sizeof counts the closing NUL, hence the minus one.
std::string random_suffix(size_t n) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::string s;
  for (size_t i = 0; i < n; ++i) s += kChars[rd() % (sizeof(kChars) - 1)];
  return s;
}

}  // namespace

std::unique_ptr<PackageWriter> open_package_writer(const fs::path& root, std::string& error) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error = errno_text(), nullptr;
  return std::make_unique<FdWriter>(fd);
}

// mkdtemp writes the chosen name over the six X's in pattern and creates the folder with mode
// 0700. It lies beside the target, so the later swap stays within one file system.
std::optional<fs::path> make_staging_folder(const fs::path& parent, std::string& error) {
  std::string pattern = (parent / (std::string(kStagingPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return error = errno_text(), std::nullopt;
  return fs::path(pattern);
}

// On success target holds the new tree. The old one, if there was one, is normally left at the
// staging path, where the caller can delete it or swap it back.
std::optional<std::string> swap_into_place(const fs::path& staging, const fs::path& target) {
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
    return std::nullopt;
  if (errno == ENOENT) {
    // No earlier tree: a plain rename that refuses to land on one made meanwhile.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return std::nullopt;
    // EINVAL and ENOSYS mean that the flag or the call is not supported, so plain rename is tried;
    // any other error, such as EEXIST, is final.
    if (errno != EINVAL && errno != ENOSYS) return errno_text();
    if (::rename(staging.c_str(), target.c_str()) == 0) return std::nullopt;
    return errno_text();
  }
  if (errno != EINVAL && errno != ENOSYS) return errno_text();
  // A file system without the exchange: move the old tree aside under a name of its own, then
  // the new one in, putting the old one back if that fails.
  const fs::path aside = staging.parent_path() / (std::string(kStagingPrefix) + "old-" + random_suffix(8));
  if (::rename(target.c_str(), aside.c_str()) != 0) return errno_text();
  if (::rename(staging.c_str(), target.c_str()) != 0) {
    // Saved first, because the rename that follows may change errno.
    const std::string error = errno_text();
    ::rename(aside.c_str(), target.c_str());
    return error;
  }
  // Moving the old tree to the staging path gives the same outcome as an exchange. A failure here
  // is not reported, since the new tree is already in place.
  if (::rename(aside.c_str(), staging.c_str()) != 0) {
    // The old tree stays at its aside name; the next installation's clean-up removes it.
  }
  return std::nullopt;
}

// Writes a temporary file in the same folder and renames it over path, so a reader opening path
// finds the old content or the new, not a part. For "a.json" the temporary name is ".a.json.",
// eight random characters and ".tmp".
std::optional<std::string> write_file_atomically(const fs::path& path, std::string_view bytes) {
  const fs::path temp =
      path.parent_path() / ("." + path.filename().string() + "." + random_suffix(8) + ".tmp");
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (fd.get() < 0) return errno_text();
  FdFile file(fd.release());
  std::optional<std::string> error = file.write(bytes);
  // The close runs even after a failed write, and the earlier error is the one kept.
  if (auto closed = file.close(); !error) error = closed;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = errno_text();
  if (error) ::unlink(temp.c_str());
  return error;
}

}  // namespace wm::addons
