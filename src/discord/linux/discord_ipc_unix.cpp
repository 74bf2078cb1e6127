// The endpoint on Linux: a Unix stream socket named discord-ipc-0 to discord-ipc-9 in the
// runtime or temporary folder, also inside the folders that sandboxed desktop clients use.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "discord/discord_ipc.h"

namespace wm::discord {

namespace {

std::string os_error(int code) { return std::system_category().message(code); }

// Rounds down to whole milliseconds, so 0.9 ms left gives 0, and poll then only checks without
// blocking. The cap keeps the value within an int: a deadline 90 s away gives 60000, the longest a
// single poll lasts.
int remaining_ms(Pipe::Deadline deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left.count(), 60'000));
}

// Waits until fd is ready for events or the deadline passes; false with a text otherwise.
bool wait_for(int fd, short events, Pipe::Deadline deadline, std::string& error) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The time left is worked out again on each pass, so a wait restarted after a signal does not
    // run past the deadline.
    const int n = ::poll(&p, 1, remaining_ms(deadline));
    // Also true when poll reports an error or a hang-up; the caller's next call on the socket then
    // brings out the cause.
    if (n > 0) return true;
    if (n == 0) {
      error = "Discord did not answer in time";
      return false;
    }
    if (errno != EINTR) {
      error = os_error(errno);
      return false;
    }
  }
}

// Owns the descriptor and closes it on destruction.
class UnixPipe final : public Pipe {
 public:
  explicit UnixPipe(int fd) : fd_(fd) {}
  ~UnixPipe() override { ::close(fd_); }

  bool write_all(std::string_view bytes, Deadline deadline, std::string& error) override {
    while (!bytes.empty()) {
      if (!wait_for(fd_, POLLOUT, deadline, error)) return false;
      // No SIGPIPE when the client has gone away: the write fails with EPIPE instead.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0) {
        // Not failures: the socket is non-blocking and may refuse even after poll said ready.
        // Going round waits again, still under the same deadline.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        error = os_error(errno);
        return false;
      }
      // The socket may take only part of what it is offered: of 100 bytes with 60 taken, the view
      // keeps the last 40 for the next pass.
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  bool read_exact(char* out, size_t count, Deadline deadline, std::string& error) override {
    while (count > 0) {
      if (!wait_for(fd_, POLLIN, deadline, error)) return false;
      const ssize_t n = ::recv(fd_, out, count, 0);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        error = os_error(errno);
        return false;
      }
      // The loop asks for at least one byte, so 0 can only mean the end of the stream, even when
      // part of the data has already arrived.
      if (n == 0) {
        error = "Discord closed the connection";
        return false;
      }
      out += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// Folders in the order they are tried. Unset and empty variables are skipped, and the fixed last
// entry means the list is never empty. A folder named twice is simply tried twice.
std::vector<std::string> base_folders() {
  std::vector<std::string> out;
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
    const char* v = std::getenv(name);
    if (v && *v) out.emplace_back(v);
  }
  out.emplace_back("/tmp");
  return out;
}

// Connects without blocking past the deadline; -1 with errno set on failure.
int connect_to(const std::string& path, Pipe::Deadline deadline, std::string& error) {
  sockaddr_un addr{};
  // Equality is refused too, because the terminating zero copied below needs a byte of its own.
  if (path.size() >= sizeof addr.sun_path) {
    error = os_error(ENAMETOOLONG);
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = os_error(errno);
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (errno == EINPROGRESS || errno == EAGAIN) {
    if (wait_for(fd, POLLOUT, deadline, error)) {
      int so_error = 0;
      socklen_t len = sizeof so_error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
      if (so_error == 0) return fd;
      error = os_error(so_error);
    }
  } else {
    error = os_error(errno);
  }
  ::close(fd);
  return -1;
}

}  // namespace

// The number is the outer loop, so discord-ipc-0 is tried in every folder before discord-ipc-1
// anywhere. With one variable set there are two base folders, three subfolders and ten numbers, 60
// paths at most. After a success error may still hold an earlier attempt's text, so only the
// pointer tells the result.
Connector system_connector() {
  return [](Pipe::Deadline deadline, std::string& error) -> std::unique_ptr<Pipe> {
    const auto folders = base_folders();
    error = os_error(ENOENT);
    for (int number = 0; number <= 9; ++number) {
      const std::string name = "discord-ipc-" + std::to_string(number);
      for (const auto& base : folders) {
        for (const char* sub : {"", "app/com.discordapp.Discord/", "snap.discord/"}) {
          const int fd = connect_to(base + "/" + sub + name, deadline, error);
          if (fd >= 0) return std::make_unique<UnixPipe>(fd);
        }
      }
    }
    return nullptr;
  };
}

}  // namespace wm::discord
