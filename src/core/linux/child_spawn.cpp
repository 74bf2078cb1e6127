#include "core/linux/child_spawn.h"

#include <pthread.h>

#include <csignal>
#include <mutex>

namespace wm {

int init_child_spawnattr(posix_spawnattr_t* attr, bool new_process_group) {
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (new_process_group) flags |= POSIX_SPAWN_SETPGROUP;
  if (int rc = posix_spawnattr_setsigdefault(attr, &all)) return rc;
  if (int rc = posix_spawnattr_setsigmask(attr, &none)) return rc;
  if (new_process_group)
    if (int rc = posix_spawnattr_setpgroup(attr, 0)) return rc;
  return posix_spawnattr_setflags(attr, flags);
}

void reset_child_signals() {
  // Async-signal-safe only: this runs between fork and exec.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void reset_signals_in_forked_children() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(nullptr, nullptr, reset_child_signals); });
}

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace wm
