// Run and quit the real program in a session without an accessibility bus or a D-Bus session:
// GTK then brings both up through the session bus's X11 launch, and once the program and its
// display are gone, nothing it started may remain. This process takes in every orphan of the
// program (a child subreaper), so it sees each one and ends what is left either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_env.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Proc {
  pid_t pid;
  pid_t parent;
  char state;
  std::string command;
};

std::vector<Proc> all_processes() {
  std::vector<Proc> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    Proc p{std::stoi(name), 0, 0, {}};
    std::istringstream rest(stat.substr(close + 1));
    rest >> p.state >> p.parent;
    std::ifstream cmd(e.path() / "cmdline");
    std::getline(cmd, p.command, '\n');
    for (char& c : p.command)
      if (c == '\0') c = ' ';
    out.push_back(p);
  }
  return out;
}

// Every live process below this one, zombies left out.
std::vector<Proc> live_descendants() {
  const auto procs = all_processes();
  std::set<pid_t> below = {getpid()};
  std::vector<Proc> out;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& p : procs)
      if (below.count(p.parent) && !below.count(p.pid)) {
        below.insert(p.pid);
        grew = true;
        if (p.state != 'Z' && p.state != 'X') out.push_back(p);
      }
  }
  return out;
}

void reap_all() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return 0;
  return pid;
}

template <class Probe>
bool wait_until(Probe probe, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!probe()) {
    if (std::chrono::steady_clock::now() > end) return false;
    reap_all();
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

bool has(const std::vector<Proc>& procs, std::string_view part) {
  for (const auto& p : procs)
    if (p.command.find(part) != std::string::npos) return true;
  return false;
}

TEST(Leftovers, NothingTheProgramStartedOutlivesItAndItsDisplay) {
  wm::testing::TempEnv folders;
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  // A display of its own: ending it is what ends the session bus the program's launch starts.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("DISPLAY=") || v.starts_with("DBUS_SESSION_BUS_ADDRESS=") ||
        v.starts_with("AT_SPI_BUS_ADDRESS=") || v.starts_with("WAYLAND_DISPLAY="))
      continue;
    env.emplace_back(v);
  }
  const pid_t xvfb = spawn(
      {"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
      env, &actions);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  ASSERT_GT(xvfb, 0);
  std::string display;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') display += c;
  close(pipe_fds[0]);
  ASSERT_FALSE(display.empty()) << "Xvfb named no display";
  env.push_back("DISPLAY=:" + display);

  const pid_t program = spawn({WICKMERE_PROGRAM}, env);
  ASSERT_GT(program, 0);
  // The accessibility bus comes up while GTK starts; its daemon is what stayed behind.
  const bool a11y = wait_until([] { return has(live_descendants(), "accessibility.conf"); }, 90s);
  kill(program, SIGTERM);
  int status = 0;
  EXPECT_EQ(waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  const bool gone = wait_until([] { return live_descendants().empty(); }, 60s);
  std::string left;
  for (const auto& p : live_descendants()) {
    left += "\n  " + std::to_string(p.pid) + " " + p.command;
    kill(p.pid, SIGKILL);
  }
  wait_until([] { return live_descendants().empty(); }, 30s);
  reap_all();
  EXPECT_TRUE(gone) << "still running after the program and its display ended:" << left;
  if (!a11y) GTEST_SKIP() << "no accessibility bus came up here, so the case it guards did not arise";
}

}  // namespace
