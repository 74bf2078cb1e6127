// Listing and reading build files on Linux. One fstatat per listed entry gives its kind, size
// and time; a file is then opened without blocking and checked again on the descriptor, so an
// entry swapped for a FIFO or a device between the two can never hold the main thread.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "builds/build_files.h"
#include "builds/linux/build_files_linux.h"
#include "text/utf8.h"

namespace wm::builds {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

uint64_t millis(const struct timespec& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1'000'000;
}

// Up to limit + 1 bytes of an open file, so that a file larger than the limit shows as such
// even when it grew after it was measured.
std::optional<std::string> read_capped(int fd, uint64_t limit, int& error) {
  std::string out;
  char chunk[65536];
  while (out.size() <= limit) {
    const size_t want = std::min<uint64_t>(sizeof chunk, limit + 1 - out.size());
    const ssize_t n = ::read(fd, chunk, want);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return std::nullopt;
    }
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

std::optional<std::string> read_listed_file(int dir, const char* name) {
  Fd file{::openat(dir, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  int error = 0;
  auto text = read_capped(file.fd, kMaxListedBuildFile, error);
  if (!text || text->size() > kMaxListedBuildFile) return std::nullopt;
  return text;
}

std::variant<std::vector<BuildFileEntry>, std::string> list_build_files(const std::string& dir) {
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return std::string(std::strerror(errno));
  std::vector<BuildFileEntry> entries;
  const int dir_fd = ::dirfd(listing);
  const std::string base = dir.ends_with('/') ? dir : dir + "/";
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    const char* name = entry->d_name;
    if (!has_build_extension(name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    BuildFileEntry out;
    out.name = build_file_stem(name);
    out.path = text::utf8_lossy(base + name);
    out.modified = millis(st.st_mtim);
    if (static_cast<uint64_t>(st.st_size) <= kMaxListedBuildFile)
      if (auto text = read_listed_file(dir_fd, name)) {
        auto members = build_file_members(*text);
        out.author = std::move(members.author);
        out.ascendancy = std::move(members.ascendancy);
      }
    entries.push_back(std::move(out));
  }
  ::closedir(listing);
  sort_newest_first(entries);
  return entries;
}

std::variant<std::string, std::string> read_text_file(const std::string& path) {
  using Result = std::variant<std::string, std::string>;
  auto failure = [](std::string text) { return Result(std::in_place_index<1>, std::move(text)); };
  // Without blocking: opening a FIFO would otherwise wait for a writer.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return failure(std::strerror(errno));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return failure(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return failure(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return failure("not a regular file");
  if (static_cast<uint64_t>(st.st_size) > kMaxTextFile) return failure("the file is larger than 64 MiB");
  int error = 0;
  auto text = read_capped(file.fd, kMaxTextFile, error);
  if (!text) return failure(std::strerror(error));
  if (text->size() > kMaxTextFile) return failure("the file is larger than 64 MiB");
  if (!text::is_valid_utf8(*text)) return failure("the file is not UTF-8 text");
  return Result(std::in_place_index<0>, std::move(*text));
}

}  // namespace wm::builds
