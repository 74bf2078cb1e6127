/*
 * Plays launches of the single-instance plug-in against each other; several tests fork real
 * processes that report back through exit codes and pipes. The fixture gives each test its own
 * runtime folder through the environment, which forked children inherit. Where a test needs a peer
 * with a chosen behaviour, it takes the lock with hold_lock() and puts a bare socket in place of
 * the plug-in's own. A child running second_launch() ends with 0 if it handed over, 10 if it
 * became primary and 11 if it carried on beside the lock holder. The last tests check the folder
 * choice and the message format without starting the plug-in.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell/linux/private_folder.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace wm::shell;
using namespace std::chrono_literals;

// Also the name of the folder under the runtime directory. Both launches and the fixture's folder_
// must use the same value, or they would not meet at one lock and socket.
constexpr const char* kId = "com.cinderwell.wickmere";

// Just enough of an application for the plug-in: work for the main thread waits in a queue
// until the test runs it.
class QueueApp : public App {
 public:
  ManagedStates& states() override { return states_; }
  std::shared_ptr<Window> get_window(const std::string&) override { return nullptr; }
  std::vector<std::shared_ptr<Window>> windows() override { return {}; }
  Result<std::shared_ptr<Window>> create_window(const WindowOptions&) override {
    return Result<std::shared_ptr<Window>>::failure("no windows here");
  }
  Result<std::vector<Monitor>> available_monitors() override {
    return Result<std::vector<Monitor>>::failure("no monitors");
  }
  Result<Monitor> primary_monitor() override { return Result<Monitor>::failure("no monitors"); }
  void emit(const std::string&, const json&) override {}
  void emit_to(const std::string&, const std::string&, const json&) override {}
  Result<fs::path> app_config_dir() override { return Result<fs::path>::failure("none"); }
  Result<fs::path> app_data_dir() override { return Result<fs::path>::failure("none"); }
  // Takes the lock because work may be queued from a thread other than the one in pump_until().
  void run_on_main(std::function<void()> work) override {
    std::lock_guard l(mutex_);
    queue_.push_back(std::move(work));
  }
  // Runs the work at once on the caller's thread, so the caller goes on only when it has ended.
  void spawn(std::function<void()> work) override { work(); }
  void spawn_blocking(std::function<void()> work) override { work(); }
  void exit(int) override {}

  // Runs queued work until `done` holds or the safety limit passes.
  template <class Pred>
  bool pump_until(Pred done, std::chrono::milliseconds limit = 10s) {
    // The condition is tested before the clock and before any work, so one that already holds
    // returns true at once, leaving the queue as it is. The limit is looked at between pieces of
    // work; it does not interrupt one that is running.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // Moved out under the lock but run after it is released: work that calls run_on_main() again
      // would otherwise lock a non-recursive mutex twice.
      std::function<void()> work;
      {
        std::lock_guard l(mutex_);
        if (!queue_.empty()) {
          work = std::move(queue_.front());
          queue_.pop_front();
        }
      }
      if (work)
        work();
      else
        std::this_thread::sleep_for(2ms);
    }
    return true;
  }

 private:
  ManagedStates states_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

// Waits for a child, killing it if it outlives a generous safety limit; none then.
std::optional<int> wait_exit(pid_t pid, std::chrono::seconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // A death by signal becomes 128 plus its number, so an abort (6) gives 134 and cannot be
    // mistaken for the codes 0, 3, 4, 10 or 11 used here.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // WNOHANG keeps the loop polling so this limit can take effect. After the kill, the blocking
    // waitpid() collects the child and leaves no zombie.
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(5ms);
  }
}

// Reads up to end of file, which on a pipe comes only once every process has closed its copy of
// the write end. Callers must therefore close their own copy first.
std::string read_all(int fd) {
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// A launch in a child process: start the plug-in; a launch that hands over ends inside start().
[[noreturn]] void second_launch(std::vector<std::string> args, std::chrono::milliseconds answer_timeout) {
  QueueApp app;
  // exit_process stays unset, so a hand-over really ends this child, and the parent can see its
  // exit code.
  SingleInstanceOptions o;
  o.identifier = kId;
  o.args = std::move(args);
  o.answer_timeout = answer_timeout;
  SingleInstance plugin(std::move(o));
  plugin.start(app);
  // _Exit skips destructors and exit handlers, so the forked copy of the test program does not run
  // the parent's clean-up or go on to further tests.
  std::_Exit(plugin.is_primary() ? 10 : 11);  // did not hand over
}

sockaddr_un address_of(const fs::path& p) {
  // Zero-filling and copying at most one byte less than the array keeps the path terminated. The
  // test's socket path has 61 characters, well within the 108 bytes Linux allows.
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, p.c_str(), sizeof(a.sun_path) - 1);
  return a;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp() writes the chosen name over the
    // X's.
    char tmpl[] = "/tmp/wickmere-si-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    ::setenv("HOME", root_.c_str(), 1);
    ::unsetenv("XDG_CACHE_HOME");
    // Must equal the folder the plug-in picks when XDG_RUNTIME_DIR is set: that directory plus the
    // identifier, as the InstanceFolder test pins down.
    folder_ = root_ / kId;
  }
  void TearDown() override {
    // With an error code, remove_all() reports trouble here and does not throw out of the
    // tear-down.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Holds the lock as a first instance would, from this process.
  int hold_lock() {
    // Comes first because it creates the folder that the lock file, and later the test's socket,
    // are placed in.
    EXPECT_EQ(prepare_private_folder(folder_), std::nullopt);
    const int fd = ::open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    // A flock() lock belongs to the open file description, so a separate open() of the same file
    // conflicts with it even inside this process. It lasts until the returned descriptor and any
    // forked copies are closed, so the caller must keep it open.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }

  fs::path root_, folder_;
};

TEST_F(SingleInstanceTest, SecondLaunchHandsOverAndEndsWithZero) {
  // One pipe per signal: "ready" says the first instance has started, "seen" carries what its
  // callback received, and "finish" lets it end.
  int ready[2], seen[2], finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(seen), 0);
  ASSERT_EQ(::pipe(finish), 0);

  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    QueueApp app;
    bool ran = false;
    SingleInstanceOptions o;
    o.identifier = kId;
    o.on_second_launch = [&](App&, const std::vector<std::string>& args, const std::string& cwd) {
      // A newline goes before each argument and none after the last, so an empty argument still
      // leaves a visible trace.
      std::string text = cwd;
      for (const auto& a : args) text += "\n" + a;
      (void)!::write(seen[1], text.data(), text.size());
      ::close(seen[1]);
      ran = true;
    };
    SingleInstance plugin(std::move(o));
    // Distinct codes tell the failures apart: 3 for a start that failed or did not become primary,
    // 4 for a callback that never ran.
    if (plugin.start(app) || !plugin.is_primary()) std::_Exit(3);
    (void)!::write(ready[1], "r", 1);
    if (!app.pump_until([&] { return ran; })) std::_Exit(4);
    char c;
    (void)!::read(finish[0], &c, 1);  // keep the lock until the test is done looking
    std::_Exit(0);
  }
  ::close(ready[1]);
  ::close(seen[1]);
  // The parent has closed its own write ends by now. If the first child dies early, this read
  // returns 0 and the test fails; with a write end still open here it would block.
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the first instance did not start";

  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) second_launch({"--flag", "two words", ""}, 3000ms);

  // Only a hand-over gives 0, since second_launch() itself ends with 10 or 11.
  EXPECT_EQ(wait_exit(second), std::optional<int>(0));
  // Three arguments give three newlines; the empty third one is the bare newline at the end. The
  // folder matches because a forked child keeps its parent's working directory.
  const std::string expected = fs::current_path().string() + "\n--flag\ntwo words\n";
  EXPECT_EQ(read_all(seen[0]), expected);
  (void)!::write(finish[1], "f", 1);
  EXPECT_EQ(wait_exit(first), std::optional<int>(0));
}

TEST_F(SingleInstanceTest, IdleAndSlowPeersDoNotHoldUpASecondLaunch) {
  int ready[2], seen[2], finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(seen), 0);
  ASSERT_EQ(::pipe(finish), 0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    QueueApp app;
    SingleInstanceOptions o;
    o.identifier = kId;
    o.on_second_launch = [&](App&, const std::vector<std::string>&, const std::string&) {
      (void)!::write(seen[1], "s", 1);
    };
    SingleInstance plugin(std::move(o));
    if (plugin.start(app) || !plugin.is_primary()) std::_Exit(3);
    (void)!::write(ready[1], "r", 1);
    ::fcntl(finish[0], F_SETFL, O_NONBLOCK);
    char c;
    // The read end is non-blocking, so this condition yields -1 and lets queued hand-overs run
    // until the parent writes its byte. The 60 seconds bound the child's life if the test stops
    // early.
    app.pump_until([&] { return ::read(finish[0], &c, 1) == 1; }, 60s);
    std::_Exit(0);
  }
  ::close(ready[1]);
  ::close(seen[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the first instance did not start";

  // Twenty peers that connect and say nothing, and one that sends a byte now and then.
  const auto addr = address_of(folder_ / "instance.sock");
  std::vector<int> idle;
  // The first 20 stay silent; the 21st, idle.back(), is the one the thread writes to.
  for (int i = 0; i < 21; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    idle.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop) {
      (void)!::send(idle.back(), "x", 1, MSG_NOSIGNAL);
      // Sleeps about 400 ms between bytes, in 10 ms steps, so that join() below returns soon after
      // stop is set.
      for (int i = 0; i < 40 && !stop; ++i) std::this_thread::sleep_for(10ms);
    }
  });

  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) second_launch({}, 3000ms);
  EXPECT_EQ(wait_exit(second), std::optional<int>(0));
  // The first instance handled it before the second gave up waiting.
  ::fcntl(seen[0], F_SETFL, O_NONBLOCK);
  // Exit code 0 is not proof enough, because a launch that connects but gets no answer ends with 0
  // too. The read is non-blocking so that a callback running late counts as a failure and is not
  // waited for.
  EXPECT_EQ(::read(seen[0], &c, 1), 1) << "the hand-over waited behind the idle peers";

  stop = true;
  trickle.join();
  for (int fd : idle) ::close(fd);
  (void)!::write(finish[1], "f", 1);
  EXPECT_EQ(wait_exit(first), std::optional<int>(0));
}

TEST_F(SingleInstanceTest, AFullQueueDoesNotHoldUpConnectingPastItsLimit) {
  // A listener that never accepts: its queue fills, and a blocking connect() would then wait.
  const int lock = hold_lock();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const auto addr = address_of(folder_ / "instance.sock");
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  // With a backlog of 1, the 20 connections below are more than the queue takes. They are
  // non-blocking so that the test itself does not get stuck filling it.
  ASSERT_EQ(::listen(listener, 1), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 20; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    fillers.push_back(fd);
  }
  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  // The 200 ms limit the wait for an answer, which this launch never gets as far as. It ends with
  // 11 because the lock is taken and nothing was handed over.
  if (second == 0) second_launch({}, 200ms);
  // It gives up connecting after its second and carries on as a normal launch.
  EXPECT_EQ(wait_exit(second), std::optional<int>(11));
  for (int fd : fillers) ::close(fd);
  ::close(listener);
  ::close(lock);
}

TEST_F(SingleInstanceTest, FirstThatNeverAnswersDoesNotHangTheSecond) {
  // A first instance that holds the lock and whose socket takes connections but never answers.
  const int lock = hold_lock();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const auto addr = address_of(folder_ / "instance.sock");
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  // The backlog leaves room for the launch, and the kernel completes its connect() without an
  // accept(), so it can send its message to a listener that does nothing.
  ASSERT_EQ(::listen(listener, 4), 0);

  const pid_t second = ::fork();
  ASSERT_GE(second, 0);
  if (second == 0) second_launch({}, 200ms);
  // Once connected, a launch counts as handed over even if no answer comes within its 200 ms. That
  // is the difference from the full queue, where it ends with 11.
  EXPECT_EQ(wait_exit(second), std::optional<int>(0));

  // It did reach the first instance and said what it had to say.
  const int peer = ::accept(listener, nullptr, nullptr);
  // The child has already ended, but its connection and the bytes it sent still wait in the
  // listener's queue.
  ASSERT_GE(peer, 0);
  EXPECT_EQ(read_all(peer), fs::current_path().string());
  ::close(peer);
  ::close(listener);
  ::close(lock);
}

TEST_F(SingleInstanceTest, StaleLockAndSocketOfAnEndedInstanceDoNotBlock) {
  // What a first instance that was killed leaves behind: the lock file (no holder) and its socket.
  ASSERT_EQ(prepare_private_folder(folder_), std::nullopt);
  ::close(::open((folder_ / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600));
  const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const auto addr = address_of(folder_ / "instance.sock");
  // bind() creates the socket file and close() does not remove it, so the path stays occupied and
  // a plain bind() there would fail.
  ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(dead);

  QueueApp app;
  std::vector<std::string> got;
  bool ran = false;
  SingleInstanceOptions o;
  o.identifier = kId;
  // Replaces the real exit, which would end the whole test program if start() wrongly handed over.
  o.exit_process = [](int) { FAIL() << "a fresh start must not end"; };
  o.on_second_launch = [&](App&, const std::vector<std::string>& args, const std::string&) {
    got = args;
    ran = true;
  };
  SingleInstance plugin(std::move(o));
  ASSERT_EQ(plugin.start(app), std::nullopt);
  ASSERT_TRUE(plugin.is_primary());

  // And it listens: a hand-over on its socket reaches the callback and gets its answer.
  const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  // The text before the first '|' is the folder, the rest the arguments "--a" and "b". Shutting
  // down the write side after sending marks the end of the message while leaving the read side
  // open for the answer.
  const std::string message = "/somewhere|--a|b";
  ASSERT_EQ(::write(client, message.data(), message.size()), static_cast<ssize_t>(message.size()));
  ::shutdown(client, SHUT_WR);
  // The callback waits in the app's queue, so it runs only while the test pumps.
  ASSERT_TRUE(app.pump_until([&] { return ran; }));
  EXPECT_EQ(got, (std::vector<std::string>{"--a", "b"}));
  // read_all() returns at end of file, so this also needs the plug-in to close the connection
  // after its answer.
  EXPECT_EQ(read_all(client), "ok");
  ::close(client);
}

TEST_F(SingleInstanceTest, LockHeldWithoutListenerCarriesOnAsANormalLaunch) {
  const int lock = hold_lock();
  QueueApp app;
  bool exited = false;
  SingleInstanceOptions o;
  o.identifier = kId;
  // Nothing listens here, so a short limit keeps the test quick.
  o.connect_timeout = 50ms;
  o.args = std::vector<std::string>{};
  o.exit_process = [&](int) { exited = true; };
  SingleInstance plugin(std::move(o));
  // No error, no exit and not primary: the launch goes on as if the plug-in were absent.
  EXPECT_EQ(plugin.start(app), std::nullopt);
  EXPECT_FALSE(exited);
  EXPECT_FALSE(plugin.is_primary());
  ::close(lock);
}

TEST_F(SingleInstanceTest, UnusableFolderDoesNotStopStartUp) {
  fs::create_directories(folder_);
  ::chmod(folder_.c_str(), 0755);
  QueueApp app;
  SingleInstanceOptions o;
  o.identifier = kId;
  SingleInstance plugin(std::move(o));
  // The folder's mode 0755 lets others in, yet start() reports no error, because one would stop
  // the application from starting.
  EXPECT_EQ(plugin.start(app), std::nullopt);
  EXPECT_FALSE(plugin.is_primary());
}

TEST_F(SingleInstanceTest, PrivateFolderChecks) {
  EXPECT_EQ(prepare_private_folder(root_ / "fresh"), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat((root_ / "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::create_directories(root_ / "open");
  ::chmod((root_ / "open").c_str(), 0750);
  EXPECT_NE(prepare_private_folder(root_ / "open"), std::nullopt);

  // The target has the right mode, so the refusal below can only come from the path being a link.
  fs::create_directories(root_ / "target");
  ::chmod((root_ / "target").c_str(), 0700);
  fs::create_directory_symlink(root_ / "target", root_ / "link");
  EXPECT_NE(prepare_private_folder(root_ / "link"), std::nullopt);

  ::close(::open((root_ / "file").c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_NE(prepare_private_folder(root_ / "file"), std::nullopt);

  if (::geteuid() == 0) {  // only root can hand a folder to someone else
    // The mode is right here too, which leaves the owner as the only reason to refuse.
    fs::create_directories(root_ / "theirs");
    ::chmod((root_ / "theirs").c_str(), 0700);
    ASSERT_EQ(::chown((root_ / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_NE(prepare_private_folder(root_ / "theirs"), std::nullopt);
  }
}

TEST(InstanceFolder, RuntimeFolderElsePrivateCache) {
  struct Case {
    const char* runtime;
    const char* cache;
    const char* home;
    std::optional<fs::path> expected;
  };
  // The runtime directory counts only if it is set, non-empty and absolute, so "" and "relative"
  // fall through. Next comes the cache directory, then .cache under home, both with an extra
  // "instance" level; with none of them there is no folder.
  for (const auto& c : {Case{"/run/user/1000", "/c", "/h", fs::path("/run/user/1000/app")},
                        Case{nullptr, "/c", "/h", fs::path("/c/app/instance")},
                        Case{"", "/c", "/h", fs::path("/c/app/instance")},
                        Case{"relative", nullptr, "/h", fs::path("/h/.cache/app/instance")},
                        Case{nullptr, nullptr, nullptr, std::nullopt}})
    EXPECT_EQ(instance_folder_for("app", c.runtime, c.cache, c.home), c.expected)
        << (c.runtime ? c.runtime : "(unset)");
}

TEST(Handover, MessageJoinsFolderAndArguments) {
  struct Case {
    std::string cwd;
    std::vector<std::string> args;
    std::string message;
  };
  // Each argument brings its own '|' in front. That keeps no arguments ("/x") apart from one empty
  // argument ("/x|"), and an empty folder simply leaves the message starting with '|'.
  for (const auto& c : {Case{"/home/u", {}, "/home/u"}, Case{"/home/u", {"a", "b c"}, "/home/u|a|b c"},
                        Case{"/x", {""}, "/x|"}, Case{"", {"--z"}, "|--z"}}) {
    EXPECT_EQ(handover_message(c.cwd, c.args), c.message);
    const auto back = parse_handover(c.message);
    EXPECT_EQ(back.cwd, c.cwd);
    EXPECT_EQ(back.args, c.args);
  }
}

}  // namespace
