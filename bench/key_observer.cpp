// What the keyboard observer costs: its process's CPU time while 20 keys a second are typed for
// a while (XTest, from a child process), against the same time with nothing typed. Needs an X
// display (tools/bench.sh gives one). WICKMERE_BENCH_SECONDS sets each phase's length (30).
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "overlay/chords.h"
#include "overlay/linux/x11_observer.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Types `keys` key presses (each with its release) at `per_second`, in a child process so that
// its own work is not counted.
pid_t start_typist(int keys, int per_second) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(1);
  const KeyCode k = XKeysymToKeycode(d, XK_k);
  const auto step = std::chrono::microseconds(1'000'000 / per_second);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < keys; ++i) {
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    XFlush(d);
    next += step;
    std::this_thread::sleep_until(next);
  }
  XSync(d, False);
  XCloseDisplay(d);
  _exit(0);
}

}  // namespace

int main() {
  const char* s = std::getenv("WICKMERE_BENCH_SECONDS");
  const int seconds = s && std::atoi(s) > 0 ? std::atoi(s) : 30;
  wm::overlay::ChordEngine engine;
  std::atomic<int> fired{0};
  engine.set_callback([&] { fired.fetch_add(1); });
  auto observer = wm::overlay::X11KeyObserver::start(engine);
  if (!observer) {
    std::fputs("key observer: no X display with XInput2\n", stderr);
    return 1;
  }
  // K is a chord; it fires only when some window is active (the target is the active one).
  engine.set_chords({{'K', false, false, false}});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  engine.set_target(observer->active_window() ? observer->active_window() : 0);

  const double idle_start = cpu_ms();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double idle = cpu_ms() - idle_start;

  const int keys = 20 * seconds;
  const double typing_start = cpu_ms();
  const pid_t typist = start_typist(keys, 20);
  int status = 0;
  waitpid(typist, &status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last events arrive
  const double typing = cpu_ms() - typing_start;

  std::printf("key observer, %d s per phase\n", seconds);
  std::printf("  idle:   %.2f ms CPU (%.4f %% of one core)\n", idle, idle / (seconds * 10.0));
  std::printf(
      "  typing: %.2f ms CPU for %d keys at 20/s (%.4f %% of one core, %.1f us a key; %d chords fired)\n",
      typing, keys, typing / (seconds * 10.0), typing * 1000.0 / keys, fired.load());
  std::printf("  ratio typing / idle: %.1f\n", idle > 0 ? typing / idle : 0.0);
  return 0;
}
