// The worker as a POSIX child: posix_spawn with the default signal dispositions, pipes that
// no other child inherits, and reads and writes bounded by the request's deadline.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/line_buffer.h"
#include "core/linux/child_spawn.h"
#include "speech/worker.h"

extern char** environ;

namespace wm::speech {

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Milliseconds left until the deadline, for poll; 0 once it has passed.
int millis_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

// Waits until fd is ready for events or the deadline passes; false on timeout.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, millis_left(deadline));
    if (n > 0) return true;
    if (n == 0 && Clock::now() >= deadline) return false;
    if (n < 0 && errno != EINTR) return true;  // the read or write that follows reports it
  }
}

class PosixWorker final : public WorkerProcess {
 public:
  PosixWorker(pid_t pid, Fd in, Fd out) : pid_(pid), in_(std::move(in)), out_(std::move(out)) {}
  ~PosixWorker() override { end(); }

  bool running() override {
    if (reaped_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) reaped_ = true;
    return false;
  }

  Io write_all(std::string_view bytes, Clock::time_point deadline) override {
    while (!bytes.empty()) {
      if (!wait_ready(in_.get(), POLLOUT, deadline)) return {Io::TimedOut, {}};
      const ssize_t n = ::write(in_.get(), bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return {Io::Failed, std::strerror(errno)};
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {Io::Done, {}};
  }

  Io read_line(Clock::time_point deadline) override {
    std::string line;
    for (;;) {
      if (buffer_.take_line(line)) {
        line.pop_back();
        return {Io::Done, std::move(line)};
      }
      if (line.size() > kMaxReplyLine) return {Io::Failed, kReplyTooLong};
      if (!wait_ready(out_.get(), POLLIN, deadline)) return {Io::TimedOut, {}};
      const ssize_t n = ::read(out_.get(), buffer_.space(), buffer_.capacity());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return {Io::Failed, std::strerror(errno)};
      }
      buffer_.filled(static_cast<size_t>(n));
      // End of file: what came before it is the line; nothing at all means the worker is gone.
      if (n == 0) return line.empty() ? Io{Io::Eof, {}} : Io{Io::Done, std::move(line)};
    }
  }

  void end() override {
    in_.reset();
    out_.reset();
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

  int64_t pid() const override { return pid_; }

 private:
  pid_t pid_;
  bool reaped_ = false;
  Fd in_;   // the worker's standard input, our write end
  Fd out_;  // the worker's standard output, our read end
  LineBuffer buffer_;
};

}  // namespace

Spawned start_worker_process(const std::filesystem::path& program) {
  // O_CLOEXEC everywhere: a write end inherited by another child would keep the worker from
  // ever seeing end of file on its input.
  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0) return {nullptr, std::strerror(errno)};
  Fd child_in(to_child[0]), host_in(to_child[1]);
  if (::pipe2(from_child, O_CLOEXEC) != 0) return {nullptr, std::strerror(errno)};
  Fd host_out(from_child[0]), child_out(from_child[1]);
  // Our ends never block: every wait goes through poll with the request's deadline.
  ::fcntl(host_in.get(), F_SETFL, ::fcntl(host_in.get(), F_GETFL) | O_NONBLOCK);
  ::fcntl(host_out.get(), F_SETFL, ::fcntl(host_out.get(), F_GETFL) | O_NONBLOCK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_in.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child_out.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  init_child_spawnattr(&attr, /*new_process_group=*/false);

  const std::string path = program.string();
  if (path.empty() || path.front() != '/') return {nullptr, std::strerror(ENOENT)};
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error != 0) return {nullptr, std::strerror(error)};
  return {std::make_unique<PosixWorker>(pid, std::move(host_in), std::move(host_out)), {}};
}

uint64_t current_process_id() { return static_cast<uint64_t>(::getpid()); }

std::filesystem::path default_worker_program() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};  // unknown: the start then fails with "No such file or directory"
  return self.parent_path() / "wickmere-voice-worker";
}

}  // namespace wm::speech
