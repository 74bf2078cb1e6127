/*
 * Checks that a crash message reaches both crash.txt and the error stream, that faults name their
 * source line, and that the crash hook lets a dying process die of its own signal. Tests that
 * write the file set up a TempEnv first, because the log folder is found through environment
 * variables. Cases the process survives run in place; real crashes run in a forked child that
 * installs the hook and crashes, while the parent judges it by its wait status and by the files it
 * left.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "core/crash_log.h"
#include "shell/mock_runtime.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
using wm::testing::read_file;

// Returns what the call printed to the error stream; the file has to be read separately. Tests
// that ignore the result still use this to keep the message out of the test output.
std::string capture_crash_log(const std::string& message) {
  ::testing::internal::CaptureStderr();
  wm::write_crash_log(message);
  return ::testing::internal::GetCapturedStderr();
}

TEST(CrashLog, HoldsExactlyTheLastMessage) {
  wm::testing::TempEnv env;
  const fs::path file = env.root() / "appdata/Wickmere/logs/crash.txt";
  EXPECT_EQ(capture_crash_log("first fault\nwith two lines"),
            "Tallowmark crashed: first fault\nwith two lines\n");
  // The file holds the bare message, without the prefix and the final newline that the error
  // stream gets.
  EXPECT_EQ(read_file(file), "first fault\nwith two lines");
  EXPECT_EQ(capture_crash_log("second"), "Tallowmark crashed: second\n");
  // The shorter second message stands alone, so the file is replaced and not appended to.
  EXPECT_EQ(read_file(file), "second");
}

struct FolderCase {
  const char* name;
  // Whether APPDATA and XDG_CONFIG_HOME stay set for the case.
  bool appdata, xdg_config;
  const char* expected;  // relative to the test folder
};
void PrintTo(const FolderCase& p, std::ostream* os) { *os << p.name; }

class CrashFolder : public ::testing::TestWithParam<FolderCase> {};

// APPDATA wins, then XDG_CONFIG_HOME, then .config below the home folder; each row removes one
// more variable to expose the next choice.
TEST_P(CrashFolder, FollowsTheRoamingFolder) {
  wm::testing::TempEnv env;
  if (!GetParam().appdata) ::unsetenv("APPDATA");
  if (!GetParam().xdg_config) ::unsetenv("XDG_CONFIG_HOME");
  capture_crash_log("where am I");
  EXPECT_EQ(read_file(env.root() / GetParam().expected), "where am I");
}

INSTANTIATE_TEST_SUITE_P(
    Env, CrashFolder,
    ::testing::Values(FolderCase{"AppData", true, true, "appdata/Wickmere/logs/crash.txt"},
                      FolderCase{"XdgConfig", false, true, "config/Wickmere/logs/crash.txt"},
                      FolderCase{"Home", false, false, "home/.config/Wickmere/logs/crash.txt"}),
    [](const auto& info) { return info.param.name; });

TEST(CrashLog, AnUnwritableFolderStillReachesTheErrorStream) {
  wm::testing::TempEnv env;
  // With a plain file as its parent, the log folder cannot be created even by root, whom
  // permission bits would not stop.
  wm::testing::write_file(env.root() / "blocker", "a file where a folder should be");
  ::setenv("APPDATA", (env.root() / "blocker").c_str(), 1);
  EXPECT_EQ(capture_crash_log("nowhere to go"), "Tallowmark crashed: nowhere to go\n");
}

TEST(CrashLog, FaultsCarryTheirSourceLocation) {
  // The offset leads to the wm::fault call two lines further down; a line inserted between them
  // needs a larger offset.
  const int line = __LINE__ + 2;
  try {
    wm::fault("the map lost its key");
  } catch (...) {
    const std::string text = wm::describe_fault(std::current_exception());
    EXPECT_NE(text.find("crash_log_test.cpp:" + std::to_string(line) + ":"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(": the map lost its key")) << text;
  }
  // An exception that did not come from wm::fault has no location, so its text is passed on
  // unchanged.
  EXPECT_EQ(wm::describe_fault(std::make_exception_ptr(std::runtime_error("plain"))), "plain");
}

TEST(CrashLog, AFaultOnAWorkerThatTheProgramSurvivesReplacesTheFile) {
  wm::testing::TempEnv env;
  capture_crash_log("older");
  // The reporter is shared by the whole process, so the old one is kept here and put back at the
  // end for the tests that follow.
  auto previous = wm::shell::task_fault_reporter.exchange(wm::report_fault);
  {
    wm::shell::mock::MockApp app;
    ::testing::internal::CaptureStderr();
    app.spawn([] { wm::fault("worker slipped"); });
    // The fault happens on a worker; waiting makes sure it has been dealt with before the capture
    // ends and the file is read.
    app.wait_pools_idle();
    (void)::testing::internal::GetCapturedStderr();
    bool still_works = false;
    // A second task shows that the pool still takes work after the fault.
    app.spawn([&] { still_works = true; });
    app.wait_pools_idle();
    EXPECT_TRUE(still_works);
  }
  wm::shell::task_fault_reporter.store(previous);
  EXPECT_TRUE(read_file(env.root() / "appdata/Wickmere/logs/crash.txt").ends_with(": worker slipped"));
}

// A real crash in a child process: the hook writes the file and the error stream, hands over to
// what was installed before, and the process dies of its fault.
struct CrashCase {
  const char* name;
  std::function<void()> crash;
  int signal;
  // Left empty for uncaught exceptions, where together with SIGABRT it also tells the test to look
  // for the marker of the earlier terminate handler.
  const char* text_start;  // crash.txt begins with this
  const char* text_end;    // and ends with this
};
void PrintTo(const CrashCase& p, std::ostream* os) { *os << p.name; }

// Outside the test framework's own exception handling, as in the program.
void crash_now(const std::function<void()>& crash) noexcept { crash(); }

// The volatile access keeps the compiler from dropping a write whose result nobody reads.
[[gnu::noinline]] void write_through(volatile int* p) { *p = 7; }

// Deep enough for any stack; the limit only keeps the compiler from calling it endless.
[[gnu::noinline]] int recurse(long depth) {
  // Each call takes at least 1 KiB of stack, so a stack of 8 MiB is gone within about 8,000 calls,
  // far short of the depth limit.
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth > (1L << 40)) return frame[0];
  // Reading frame after the inner call returns keeps this frame in use, so the recursion cannot be
  // turned into a loop.
  return recurse(depth + 1) + frame[0];
}

class RealCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(RealCrash, IsLoggedThenTakesItsCourse) {
  wm::testing::TempEnv env;
  const fs::path err_file = env.root() / "stderr.txt";
  const fs::path marker = env.root() / "previous-terminate-ran";
  // std::set_terminate takes a plain function pointer, so the lambda below cannot capture the path
  // and reads this static instead. It is set before the fork, so the child has it too.
  static fs::path marker_path;
  marker_path = marker;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDERR_FILENO);
    // This must be in place before the hook is installed, since it plays the part of the handler
    // the hook has to hand over to.
    std::set_terminate([] {
      wm::testing::write_file(marker_path, "yes");
      std::abort();
    });
    wm::install_crash_hook();
    // crash_now is noexcept, so an exception that escapes the case calls std::terminate there and
    // never reaches the test framework's handlers.
    crash_now(GetParam().crash);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that outlives its crash leaves through _exit(0) and is caught here.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);

  const std::string crash = read_file(env.root() / "appdata/Wickmere/logs/crash.txt");
  EXPECT_TRUE(crash.starts_with(GetParam().text_start)) << crash;
  EXPECT_TRUE(crash.ends_with(GetParam().text_end)) << crash;
  const std::string err = read_file(err_file);
  // A search and not an equality, because other output may share the stream when a process dies.
  EXPECT_NE(err.find("Tallowmark crashed: " + crash + "\n"), std::string::npos) << err;
  // Only the uncaught exceptions pass through std::terminate. The Abort row raises SIGABRT
  // directly and has a text_start, so it is left out.
  if (GetParam().signal == SIGABRT && std::string(GetParam().text_start).empty()) {
    EXPECT_EQ(read_file(marker), "yes");  // the terminate handler from before still ran
  }
}

// InvalidMemory parses its address at run time: "16" is 0x10, the address its message must end
// with. StackOverflow leaves text_end empty because its faulting address is not known beforehand.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RealCrash,
    ::testing::Values(
        CrashCase{"UncaughtFault", [] { wm::fault("nobody caught me"); }, SIGABRT, "", ": nobody caught me"},
        CrashCase{"UncaughtException", [] { throw std::runtime_error("plain escape"); }, SIGABRT, "",
                  "plain escape"},
        CrashCase{"FaultOnAnotherThread", [] { std::thread([] { wm::fault("thread fell over"); }).join(); },
                  SIGABRT, "", ": thread fell over"},
        CrashCase{"InvalidMemory", [] { write_through(reinterpret_cast<volatile int*>(std::stoul("16"))); },
                  SIGSEGV, "fatal signal SIGSEGV", "at address 0x10"},
        CrashCase{"StackOverflow", [] { (void)recurse(0); }, SIGSEGV, "fatal signal SIGSEGV", ""},
        CrashCase{"Abort", [] { std::abort(); }, SIGABRT, "fatal signal SIGABRT", "(aborted)"}),
    [](const auto& info) { return info.param.name; });

// A library that, like the web engine's script core, installs its own fault handler after the
// hook, without a stack of its own, and handles faults on a page it owns by itself.
volatile char* library_page = nullptr;
std::atomic<int> library_handled{0};

void library_handler(int, siginfo_t* info, void*) {
  auto* page = const_cast<char*>(library_page);
  // Only addresses from the page's start up to, but not including, start + 4096 belong to the
  // library. After the page is opened, returning repeats the faulting write, which now succeeds.
  if (static_cast<char*>(info->si_addr) >= page && static_cast<char*>(info->si_addr) < page + 4096) {
    ::mprotect(page, 4096, PROT_READ | PROT_WRITE);
    ++library_handled;
    return;
  }
  ::signal(SIGSEGV, SIG_DFL);  // not ours: the fault happens again and takes its course
}

TEST(CrashLog, TheHookGoesBackInFrontOfALibraryHandlerAndLeavesItItsOwnFaults) {
  wm::testing::TempEnv env;
  const fs::path crash_file = env.root() / "appdata/Wickmere/logs/crash.txt";
  const fs::path marker = env.root() / "handled";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    wm::install_crash_hook();
    library_page = static_cast<char*>(::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    struct sigaction lib {};
    lib.sa_sigaction = library_handler;
    // Without SA_ONSTACK this handler runs on the ordinary stack, so it cannot start once that
    // stack has overflowed.
    lib.sa_flags = SA_SIGINFO;
    ::sigaction(SIGSEGV, &lib, nullptr);
    // The library's sigaction has just replaced the hook. Unless the hook is put back in front,
    // the overflow below would go to a handler that has no stack left to run on, and nothing would
    // be logged.
    wm::reinstall_crash_hook();

    library_page[10] = 1;  // the library's own fault: handled there, the program goes on
    // Exit code 2 sets this failure apart from surviving the overflow, which exits with 0. The log
    // must not exist yet, since a fault the library deals with is no crash.
    if (library_handled != 1 || fs::exists(crash_file)) ::_exit(2);
    wm::testing::write_file(marker, "yes");
    (void)recurse(0);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended with " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  // Dying at the page write would also give SIGSEGV; the marker proves that the child got past it.
  EXPECT_EQ(read_file(marker), "yes");
  EXPECT_TRUE(read_file(crash_file).starts_with("fatal signal SIGSEGV")) << read_file(crash_file);
}

}  // namespace
