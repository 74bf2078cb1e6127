// Reading and replacing settings.json on Linux: a non-blocking open that refuses what is no
// regular file, and a replacement by rename under the folder's advisory lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "store/settings_file.h"
#include "store/settings_store.h"

namespace wm {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int error) { return std::strerror(error); }

class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads the file whole. Never blocks on a pipe or a device, never reads more than the cap.
// Takes the folder's advisory lock, which every save of every instance holds: a second process
// (the single-instance rule gives way when its folder is unusable) then waits its turn.
std::optional<std::string> lock_folder(int dir_fd) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (::flock(dir_fd, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno_text(errno);
    if (std::chrono::steady_clock::now() >= give_up) return "the settings are being saved by another process";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Temporary files of saves that never finished. Only called under the folder's lock, when no
// other save can be using one.
void remove_stale_temporaries(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix)) fs::remove(it->path(), ec);
  }
}

std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  char text[64];
  std::snprintf(text, sizeof(text), "-%d-%u-%08x", static_cast<int>(::getpid()), counter++, random());
  return text;
}

std::optional<std::string> write_all(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

ReadOutcome read_settings_bytes(const fs::path& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer, and the window never appears.
  FdGuard fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int e = errno;
    if (e == ENOENT) return {ReadKind::Missing, {}, {}};
    if (e == ENXIO || e == ENODEV) return {ReadKind::Unusable, {}, {}};  // a socket or an absent device
    return {ReadKind::Failed, {}, errno_text(e)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {ReadKind::Failed, {}, errno_text(errno)};
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxSettingsFile)
    return {ReadKind::Unusable, {}, {}};
  std::string text;
  text.resize(static_cast<size_t>(st.st_size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == text.size()) {
      if (text.size() > kMaxSettingsFile) return {ReadKind::Unusable, {}, {}};  // it grew while read
      text.resize(std::min<size_t>(text.size() * 2, kMaxSettingsFile + 1));
    }
    const ssize_t n = ::read(fd.get(), text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {ReadKind::Failed, {}, errno_text(errno)};
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > kMaxSettingsFile) return {ReadKind::Unusable, {}, {}};
  text.resize(have);
  return {ReadKind::Text, std::move(text), {}};
}

std::optional<std::string> replace_settings_file(const fs::path& target, const std::string& text) {
  const fs::path folder = target.parent_path();
  const std::string temp_prefix = target.filename().string() + ".tmp";

  FdGuard dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno_text(errno);
  if (auto error = lock_folder(dir.get())) return error;  // released when dir is closed
  remove_stale_temporaries(folder, temp_prefix);

  // A name of its own, so that no other writer can truncate the file while it is written.
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temp = folder / (temp_prefix + unique_suffix());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno_text(errno);
  }
  if (fd < 0) return errno_text(EEXIST);
  // The replacement keeps the permissions the user gave the file.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
  auto error = write_all(fd, text);
  // Without this the rename can reach the disk before the data does, and a power loss then
  // leaves an empty settings.json, which the next start sets aside: every setting lost.
  if (!error && ::fsync(fd) != 0) error = errno_text(errno);
  if (::close(fd) != 0 && !error) error = errno_text(errno);
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno_text(errno);
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  // Make the rename itself durable. A folder that cannot be synced does not undo the save.
  (void)::fsync(dir.get());
  return std::nullopt;
}

}  // namespace wm
