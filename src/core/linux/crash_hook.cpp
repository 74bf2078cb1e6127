// The crash hook on Linux: a terminate handler and handlers for the fatal signals, on a
// signal stack of their own.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/crash_log.h"
#include "core/fault_text.h"
#include "core/task_faults.h"

namespace wm {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

std::once_flag installed;
std::terminate_handler previous_terminate = nullptr;
struct sigaction previous_actions[kSignalCount];
// Set once a fault has been written, so that the abort that follows an uncaught exception does
// not replace its description with "SIGABRT".
std::atomic<bool> fault_written{false};

// Handlers that a library put in place after ours (the script engine's, for faults it
// provokes on purpose and handles itself), given each fault first.
struct sigaction library_actions[kSignalCount];
std::atomic<bool> has_library_action[kSignalCount];
// The address of the fault last handed to a library's handler on this thread: when the same
// fault comes straight back, the library did not handle it and it is ours to report.
thread_local void* library_fault = nullptr;

void on_fatal_signal(int sig, siginfo_t* info, void* ucontext);

struct sigaction hook_action() {
  struct sigaction action {};
  action.sa_sigaction = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  return action;
}

bool is_hook(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) && a.sa_sigaction == on_fatal_signal;
}

// Gives the fault to the library's handler; false when there is none to give it to.
bool offer_to_library(size_t index, int sig, siginfo_t* info, void* ucontext) {
  // Only faults the processor raised, not a signal sent or raised on the way out.
  if (!has_library_action[index].load() || info == nullptr || info->si_code <= 0 ||
      info->si_addr == library_fault || fault_written.load())
    return false;
  const struct sigaction& lib = library_actions[index];
  const bool callable = (lib.sa_flags & SA_SIGINFO) ? lib.sa_sigaction != nullptr
                                                    : lib.sa_handler != SIG_DFL && lib.sa_handler != SIG_IGN;
  if (!callable) return false;
  library_fault = info->si_addr;
  if (lib.sa_flags & SA_SIGINFO)
    lib.sa_sigaction(sig, info, ucontext);
  else
    lib.sa_handler(sig);
  // Whatever it did to the disposition, a fault it left alone comes back to us; unless it
  // handed the fault to us already, and we have reported it and restored the default.
  if (!fault_written.load()) {
    const struct sigaction ours = hook_action();
    ::sigaction(sig, &ours, nullptr);
  }
  return true;
}

// The crash file's path, fixed at installation: a signal handler may not allocate.
char signal_crash_file[4096];

void safe_write(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text += n;
    size -= static_cast<size_t>(n);
  }
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (invalid memory access)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    case SIGFPE:
      return "SIGFPE (arithmetic fault)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGABRT:
      return "SIGABRT (aborted)";
    default:
      return "unknown signal";
  }
}

// Creates every folder of the crash file's path, then writes the file: async-signal-safe calls only.
void signal_write_file(const char* message, size_t size) {
  if (signal_crash_file[0] == '\0') return;
  char path[sizeof(signal_crash_file)];
  std::memcpy(path, signal_crash_file, sizeof(path));
  for (char* p = path + 1; *p != '\0'; ++p) {
    if (*p != '/') continue;
    *p = '\0';
    ::mkdir(path, 0777);
    *p = '/';
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  safe_write(fd, message, size);
  ::close(fd);
}

void on_fatal_signal(int sig, siginfo_t* info, void* ucontext) {
  size_t index = 0;
  while (index < kSignalCount && kSignals[index] != sig) ++index;
  if (index < kSignalCount && offer_to_library(index, sig, info, ucontext))
    return;  // resumes or faults again
  library_fault = nullptr;

  if (!fault_written.exchange(true)) {
    char message[256];
    size_t length = 0;
    message[0] = '\0';
    fault_text_append(message, sizeof(message), length, "fatal signal ");
    fault_text_append(message, sizeof(message), length, signal_name(sig));
    if (sig != SIGABRT && info != nullptr) {
      fault_text_append(message, sizeof(message), length, " at address ");
      fault_text_append_hex(message, sizeof(message), length, reinterpret_cast<uintptr_t>(info->si_addr));
    }
    signal_write_file(message, length);
    static const char prefix[] = "Tallowmark crashed: ";
    safe_write(STDERR_FILENO, prefix, sizeof(prefix) - 1);
    safe_write(STDERR_FILENO, message, length);
    safe_write(STDERR_FILENO, "\n", 1);
  }

  if (index == kSignalCount) return;
  // Hand over to what was there before: its handler, or the default action (which, once
  // restored, ends the process when the signal is raised again).
  const struct sigaction& prev = previous_actions[index];
  ::sigaction(sig, &prev, nullptr);
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction != nullptr) prev.sa_sigaction(sig, info, ucontext);
    return;
  }
  if (prev.sa_handler == SIG_IGN) return;
  if (prev.sa_handler == SIG_DFL) {
    ::raise(sig);
    return;
  }
  prev.sa_handler(sig);
}

void on_terminate() {
  if (auto error = std::current_exception()) {
    write_crash_log(describe_fault(error));
  } else {
    write_crash_log("terminate called without an active exception");
  }
  fault_written.store(true);
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

void report_task_fault(std::exception_ptr error) { report_fault(error); }

}  // namespace

void install_crash_hook() {
  std::call_once(installed, [] {
    if (auto folder = crash_folder()) {
      const std::string file = (*folder / "crash.txt").string();
      if (file.size() < sizeof(signal_crash_file))
        std::memcpy(signal_crash_file, file.c_str(), file.size() + 1);
    }
    // A stack overflow can only be reported from a stack of its own.
    static FaultSignalStack main_stack;
    previous_terminate = std::set_terminate(on_terminate);
    const struct sigaction action = hook_action();
    for (size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &previous_actions[i]);
    shell::task_fault_reporter.store(report_task_fault);
  });
}

void reinstall_crash_hook() {
  install_crash_hook();
  const struct sigaction action = hook_action();
  for (size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    if (::sigaction(kSignals[i], nullptr, &current) != 0 || is_hook(current)) continue;
    library_actions[i] = current;
    has_library_action[i].store(true);
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

namespace {
constexpr size_t kSignalStackSize = 64 * 1024;
}

FaultSignalStack::FaultSignalStack() : memory_(new char[kSignalStackSize]) {
  stack_t ss{};
  ss.ss_sp = memory_.get();
  ss.ss_size = kSignalStackSize;
  active_ = ::sigaltstack(&ss, nullptr) == 0;
}

void use_fault_signal_stack() { thread_local FaultSignalStack stack; }

FaultSignalStack::~FaultSignalStack() {
  if (!active_) return;
  stack_t ss{};
  ss.ss_flags = SS_DISABLE;
  ::sigaltstack(&ss, nullptr);
}

}  // namespace wm
