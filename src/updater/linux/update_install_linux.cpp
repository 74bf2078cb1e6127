#include "updater/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wm::shell {

namespace {

std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string not_writable(const std::filesystem::path& folder) {
  return "cannot install the update: the program's folder " + folder.string() +
         " is not writable (an install managed by the system's packages is updated through them)";
}

}  // namespace

std::optional<std::string> check_installable(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  std::string name = (folder / ".wickmere-update-XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) return not_writable(folder);
  close(fd);
  unlink(name.c_str());
  return std::nullopt;
}

bool install_hands_over() { return false; }

std::optional<std::string> install_executable(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.parent_path();
  std::string name = (folder / ".wickmere-update-XXXXXX").string();
  const int fd = mkstemp(name.data());  // mode 0600: nobody else can open it meanwhile
  if (fd < 0) return not_writable(folder);
  auto fail = [&](const std::string& what) {
    std::string e = os_error("cannot install the update: " + what);
    close(fd);
    unlink(name.c_str());
    return e;
  };
  if (!write_all(fd, bytes)) return fail("writing " + name);
  if (fsync(fd) != 0) return fail("flushing " + name);
  struct stat st {};
  mode_t mode = 0755;
  if (stat(target.c_str(), &st) == 0) mode = (st.st_mode & 07777) | S_IXUSR;
  if (fchmod(fd, mode & ~static_cast<mode_t>(S_ISUID | S_ISGID)) != 0) return fail("setting the run bit");
  if (close(fd) != 0) {
    std::string e = os_error("cannot install the update: closing " + name);
    unlink(name.c_str());
    return e;
  }
  if (rename(name.c_str(), target.c_str()) != 0) {
    std::string e = os_error("cannot install the update: replacing " + target.string());
    unlink(name.c_str());
    return e;
  }
  // The rename must survive a power loss too; a folder that cannot be synced is not an error.
  if (int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return std::nullopt;
}

PrivateFile::PrivateFile() {
  int fd = -1;
  std::vector<std::string> folders;
  for (const char* v : {"XDG_RUNTIME_DIR", "TMPDIR"})
    if (const char* d = std::getenv(v); d && *d == '/') folders.emplace_back(d);
  folders.emplace_back("/tmp");
  for (const auto& d : folders) {
    fd = open(d.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      handle_ = fd;
      return;
    }
    std::string name = d + "/.wickmere-download-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
      unlink(name.c_str());  // no name: only this descriptor reaches it
      handle_ = fd;
      return;
    }
  }
  error_ = os_error("cannot create a file for the download");
}

PrivateFile::~PrivateFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool PrivateFile::append(std::string_view data) { return write_all(static_cast<int>(handle_), data); }

std::optional<std::string> PrivateFile::read_all() {
  struct stat st {};
  const int fd = static_cast<int>(handle_);
  if (fstat(fd, &st) != 0) return std::nullopt;
  std::string out(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace wm::shell
