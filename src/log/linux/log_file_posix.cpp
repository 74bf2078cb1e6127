#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "log/log_file.h"

namespace wm::log {
namespace {
std::string os_error(int code) { return std::system_category().message(code); }
}  // namespace

SharedReadFile::~SharedReadFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::string SharedReadFile::open(const std::string& path) {
  // Non-blocking, or a pipe at this path would hold the thread in open() until a writer came;
  // then only regular files go on, so a device can neither hang a read nor fill memory.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENXIO ? std::string(kNotARegularFile) : os_error(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return os_error(e);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return os_error(EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return kNotARegularFile;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handle_ = fd;
  return {};
}

std::string SharedReadFile::size(uint64_t* out) const {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return os_error(errno);
  *out = static_cast<uint64_t>(st.st_size);
  return {};
}

std::string SharedReadFile::read_at(uint64_t offset, char* buf, size_t n, size_t* got) const {
  for (;;) {
    const ssize_t r = ::pread(static_cast<int>(handle_), buf, n, static_cast<off_t>(offset));
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return {};
    }
    if (errno != EINTR) return os_error(errno);
  }
}

std::string SharedReadFile::read(char* buf, size_t n, size_t* got) {
  for (;;) {
    const ssize_t r = ::read(static_cast<int>(handle_), buf, n);
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return {};
    }
    if (errno != EINTR) return os_error(errno);
  }
}

}  // namespace wm::log
