// Ending the program gracefully: the signals a logout or Ctrl+C sends end the main loop as
// closing the main window does, and the web engine's helper processes are given the time to
// write out what the pages stored before this process ends or starts itself again.
//
// The signals are blocked and read from a signalfd rather than caught. A blocked mask is
// inherited by the engine's helper processes, so a signal sent to the whole process group (a
// logout, Ctrl+C in a terminal) no longer kills them on the spot with the pages' last writes
// unsaved: they end when this process closes its connections to them. Programs this process
// starts for the user get the ordinary mask and dispositions back (restore_signal_mask).
#include <dirent.h>
#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "core/linux/child_spawn.h"
#include "shell/gtk/shell.h"

namespace wm::shell::gtk {

namespace {

// The web engine's helper processes that this process started and that still run (zombies count
// as ended).
int live_engine_children() {
  const std::string self = std::to_string(getpid());
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    std::getline(in, stat);
    // pid (comm) state ppid ...: the name may hold blanks and brackets, so read after the last one.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (stat.compare(open + 1, 6, "WebKit") != 0) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
    if (std::to_string(ppid) == self && state != 'Z' && state != 'X') ++count;
  }
  closedir(proc);
  return count;
}

}  // namespace

sigset_t quit_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  return set;
}

static gboolean quit_now(gpointer data) {
  static_cast<ShellApp*>(data)->exit(0);
  return G_SOURCE_CONTINUE;
}

void watch_quit_signals(ShellApp& app) {
  // A thread that a library started before this point (the script engine starts one as the
  // program loads) still takes these signals: a handler turns them into the same quit.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, quit_now, &app);
  const sigset_t set = quit_signals();
  // Blocked on this thread before any other is started, so that every later thread (and every
  // helper process) has them blocked too and only the descriptor below receives them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    // Without the descriptor the handlers above take the signals.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  g_unix_fd_add(
      fd, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        return quit_now(data);
      },
      &app);
}

void restore_signal_mask() {
  // Every disposition as well as the mask: an ignored SIGPIPE survives exec just as a blocked
  // signal does, and would leave the user's program blind to a closed pipe.
  reset_child_signals();
}

void finish_web_engine(ShellApp& app) {
  // The windows and their views are gone; dropping the web context lets the engine close its
  // helper processes, which commit the pages' storage as their connections close.
  app.release_web_context();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (live_engine_children() > 0 && std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace wm::shell::gtk
