// The engine's child process on Linux: posix_spawn with close-on-exec pipes, the error stream
// on /dev/null, its own process group and working folder, and nothing else inherited.
#include "builds/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/line_buffer.h"
#include "core/linux/child_spawn.h"

extern char** environ;

namespace wm::builds {

namespace {

std::string os_error(int code) { return std::strerror(code); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  // Rounded up, so that a wait never ends just short of the deadline and spins.
  return left.count() > 60'000 ? 60'000 : static_cast<int>(left.count()) + 1;
}

// Waits until fd is ready for events or the deadline passes. False at the deadline.
bool wait_for(int fd, short events, Clock::time_point deadline, int& error) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ms = remaining_ms(deadline);
    if (ms == 0 && Clock::now() >= deadline) return false;
    const int rc = ::poll(&p, 1, ms);
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) {
      error = errno;
      return true;
    }
  }
}

class LinuxEngineChild final : public EngineChild {
 public:
  LinuxEngineChild(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}
  ~LinuxEngineChild() override {
    close_fd(input_);
    close_fd(output_);
  }

  int64_t pid() const override { return pid_; }

  std::optional<std::string> write_all(std::string_view bytes, Clock::time_point deadline) override {
    if (input_ < 0) return std::string("no stdin");
    while (!bytes.empty()) {
      const ssize_t n = ::write(input_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return os_error(errno);
      int error = 0;
      if (!wait_for(input_, POLLOUT, deadline, error)) return std::string("POB_STOPPED");
      if (error) return os_error(error);
    }
    return std::nullopt;
  }

  LineRead read_line(Clock::time_point deadline) override {
    LineRead out;
    for (;;) {
      if (buffer_.take_line(out.line)) {
        out.kind = LineRead::Kind::Line;
        return out;
      }
      const ssize_t n = ::read(output_, buffer_.space(), buffer_.capacity());
      if (n > 0) {
        buffer_.filled(static_cast<size_t>(n));
        continue;
      }
      if (n == 0) {
        // A last line without a line feed still counts as a line.
        out.kind = out.line.empty() ? LineRead::Kind::End : LineRead::Kind::Line;
        return out;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) {
        out.kind = LineRead::Kind::Failed;
        out.error = os_error(errno);
        return out;
      }
      int error = 0;
      if (!wait_for(output_, POLLIN, deadline, error)) {
        out.kind = LineRead::Kind::Timeout;
        return out;
      }
      if (error) {
        out.kind = LineRead::Kind::Failed;
        out.error = os_error(error);
        return out;
      }
    }
  }

  void reap() override {
    close_fd(input_);
    if (reaped_) return;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

 private:
  pid_t pid_;
  int input_;
  int output_;
  bool reaped_ = false;
  LineBuffer buffer_;
};

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool have_actions = false;
  bool have_attr = false;
  ~SpawnSetup() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attr) posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

std::filesystem::path engine_program(const std::filesystem::path& folder) {
  return folder / "bin" / "luajit";
}

std::variant<std::unique_ptr<EngineChild>, std::string> start_engine_child(const EngineCommand& command) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  auto close_all = [&] {
    close_fd(in[0]);
    close_fd(in[1]);
    close_fd(out[0]);
    close_fd(out[1]);
  };
  if (::pipe2(in, O_CLOEXEC) != 0) return os_error(errno);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    const int e = errno;
    close_all();
    return os_error(e);
  }
  SpawnSetup setup;
  int rc = posix_spawn_file_actions_init(&setup.actions);
  setup.have_actions = rc == 0;
  if (rc == 0) rc = posix_spawnattr_init(&setup.attr);
  setup.have_attr = setup.have_actions && rc == 0;
  // The child gets the two pipe ends as its input and output, /dev/null as its error stream,
  // the script folder as its working folder, and no other descriptor of the host.
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, in[0], STDIN_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, out[1], STDOUT_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (rc == 0) rc = posix_spawn_file_actions_addchdir_np(&setup.actions, command.workdir.c_str());
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (rc == 0) rc = init_child_spawnattr(&setup.attr, true);
  if (rc != 0) {
    close_all();
    return os_error(rc);
  }
  const std::string program = command.program.string();
  const std::string script = command.script.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(script.c_str()), nullptr};
  pid_t pid = -1;
  rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv, environ);
  close_fd(in[0]);
  close_fd(out[1]);
  if (rc != 0) {
    close_all();
    return os_error(rc);
  }
  // The host's ends wait with poll, so that no read or write outlasts its deadline.
  for (int fd : {in[1], out[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<EngineChild>(std::make_unique<LinuxEngineChild>(pid, in[1], out[0]));
}

void kill_pid(int64_t pid) {
  // Never 0 or 1: kill(-0) and kill(-1) reach far more than one engine.
  if (pid <= 1) return;
  ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

std::variant<std::filesystem::path, std::string> current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ec.message();
  return path;
}

}  // namespace wm::builds
