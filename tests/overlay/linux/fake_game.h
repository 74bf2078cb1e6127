// Starts the fake game (tests/fake_game) as a child with the argv[0], arguments and environment
// a test asks for, waits for its window to map and ends it again.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace wm::testing {

inline constexpr const char* kWineLoader = "/usr/bin/wine64-preloader";
inline constexpr const char* kGameExe =
    "C:\\Program Files (x86)\\Grinding Gear Games\\Path of Exile 2\\PathOfExile_x64.exe";

// Polls `done` until it holds or `limit` passes; true when it held. For work another process
// does: the limit is generous, and nothing is asserted about how long it took.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Tests that start games, move focus or type take turns on the display (the same lock as the
// shell's pointer tests), so that ctest -j never shows one test another's game.
class DesktopLock {
 public:
  DesktopLock() {
    const char* display = getenv("DISPLAY");
    const std::string path = "/tmp/wickmere-test-pointer-" + std::to_string(getuid()) + "-" +
                             std::string(display ? display : "none") + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~DesktopLock() {
    if (fd_ >= 0) close(fd_);
  }
  DesktopLock(const DesktopLock&) = delete;
  DesktopLock& operator=(const DesktopLock&) = delete;

 private:
  int fd_ = -1;
};

struct FakeGameOptions {
  std::string argv0 = kWineLoader;
  std::vector<std::string> args = {kGameExe};
  std::string title = "Path of Exile 2";
  std::string geometry = "100,100,800,600";
  std::map<std::string, std::string> env;
};

class FakeGame {
 public:
  explicit FakeGame(const FakeGameOptions& o = {}) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "FAKE_GAME_TITLE" && name != "FAKE_GAME_GEOMETRY" && !o.env.count(name))
        env_text.push_back(entry);
    }
    env_text.push_back("FAKE_GAME_TITLE=" + o.title);
    env_text.push_back("FAKE_GAME_GEOMETRY=" + o.geometry);
    for (const auto& [k, v] : o.env) env_text.push_back(k + "=" + v);
    std::vector<char*> argv{const_cast<char*>(o.argv0.c_str())};
    for (const auto& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, WICKMERE_FAKE_GAME, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    window_ = read_mapped();
  }
  ~FakeGame() { close_game(); }
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

  // The game's window id, 0 when it did not map.
  unsigned long window() const { return window_; }
  pid_t pid() const { return pid_; }

  // Closes the window's process and waits for it to end.
  void close_game() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    if (stdin_ >= 0) close(stdin_), stdin_ = -1;
    if (stdout_ >= 0) close(stdout_), stdout_ = -1;
  }

  // Lines the game printed since the last call (it prints "click" per button press).
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    char buf[256];
    pollfd p{stdout_, POLLIN, 0};
    while (stdout_ >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(stdout_, buf, sizeof buf);
      if (n <= 0) break;
      pending_.append(buf, static_cast<size_t>(n));
    }
    for (size_t nl; (nl = pending_.find('\n')) != std::string::npos; pending_.erase(0, nl + 1))
      out.push_back(pending_.substr(0, nl));
    return out;
  }

 private:
  unsigned long read_mapped() {
    unsigned long id = 0;
    eventually([&] {
      for (const auto& line : lines())
        if (line.rfind("mapped ", 0) == 0) id = std::stoul(line.substr(7));
      return id != 0;
    });
    return id;
  }

  pid_t pid_ = 0;
  int stdin_ = -1, stdout_ = -1;
  unsigned long window_ = 0;
  std::string pending_;
};

}  // namespace wm::testing
