// What the overlay status costs while no game is attached (the main page asks every second):
// get_overlay_status's search over 50 top-level windows, against one bare XQueryTree of the
// same desktop. Needs an X display with a window manager (tools/bench.sh gives one).
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "overlay/linux/x11_window_system.h"
#include "overlay/overlay_commands.h"

// Last: Xlib's macros (Status, None) clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

constexpr int kWindows = 50;

// 50 mapped, titled top-level windows, none of them the game.
struct Desktop {
  Display* d = XOpenDisplay(nullptr);
  std::vector<Window> windows;
  Desktop() {
    if (!d) return;
    for (int i = 0; i < kWindows; ++i) {
      Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 * i, 10 * i, 200, 150, 0, 0, 0x404040);
      const std::string title = "Window " + std::to_string(i) + (i % 5 == 0 ? " - Path of Exile forum" : "");
      XStoreName(d, w, title.c_str());
      XMapWindow(d, w);
      windows.push_back(w);
    }
    XSync(d, False);
    // The manager lists them in its stacking list once it has managed them all.
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  ~Desktop() {
    if (d) XCloseDisplay(d);
  }
};

Desktop& desktop() {
  static Desktop desktop;
  return desktop;
}

void BM_BareQueryTree(benchmark::State& state) {
  Display* d = desktop().d;
  if (!d) return state.SkipWithError("no X display");
  for (auto _ : state) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    benchmark::DoNotOptimize(n);
    if (children) XFree(children);
  }
}
BENCHMARK(BM_BareQueryTree)->Unit(benchmark::kMicrosecond);

void BM_OverlayStatusNoGame(benchmark::State& state) {
  if (!desktop().d) return state.SkipWithError("no X display");
  auto ws = wm::overlay::open_x11_window_system();
  if (!ws) return state.SkipWithError("no X display");
  wm::OverlayState overlay;
  const auto listed = ws->top_level_windows().size();
  for (auto _ : state) {
    auto status = wm::overlay_status(overlay, ws.get(), false);
    benchmark::DoNotOptimize(status);
  }
  state.counters["windows"] = static_cast<double>(listed);
}
BENCHMARK(BM_OverlayStatusNoGame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
