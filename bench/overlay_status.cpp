// What the overlay status costs while no game is attached (the main page asks every second):
// get_overlay_status's search over 50 and 200 top-level windows, against one bare XQueryTree
// of the same desktop; the goal is within 5x of it, and flat in the number of windows. Needs an
// X display with a window manager (tools/bench.sh gives one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "overlay/linux/x11_window_system.h"
#include "overlay/overlay_commands.h"

// Last: Xlib's macros (Status, None) clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

// Mapped, titled top-level windows, none of them the game: some titled through WM_NAME only,
// some through _NET_WM_NAME too.
struct Desktop {
  Display* d = XOpenDisplay(nullptr);
  std::vector<Window> windows;
  Desktop() { grow(50); }
  void grow(int count) {
    if (!d || static_cast<int>(windows.size()) >= count) return;
    const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    for (int i = static_cast<int>(windows.size()); i < count; ++i) {
      Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 * i, 10 * i, 200, 150, 0, 0, 0x404040);
      const std::string title = "Window " + std::to_string(i) + (i % 5 == 0 ? " - Path of Exile forum" : "");
      XStoreName(d, w, title.c_str());
      if (i % 2 == 0)
        XChangeProperty(d, w, net_name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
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

// The bare XQueryTree's wall time per call in this run, for the ratios beside the others.
double g_bare_us = 0;

double elapsed_us(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
}

// The figure beside its baseline: the bare call's time and the ratio to it.
void against_bare(benchmark::State& state, double total_us) {
  if (g_bare_us <= 0 || state.iterations() == 0) return;
  state.counters["bare_us"] = g_bare_us;
  state.counters["x_bare"] = total_us / static_cast<double>(state.iterations()) / g_bare_us;
}

Desktop& desktop() {
  static Desktop desktop;
  return desktop;
}

void BM_BareQueryTree(benchmark::State& state) {
  Display* d = desktop().d;
  if (!d) return state.SkipWithError("no X display");
  desktop().grow(static_cast<int>(state.range(0)));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    benchmark::DoNotOptimize(n);
    if (children) XFree(children);
  }
  if (state.iterations() > 0) g_bare_us = elapsed_us(start) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareQueryTree)->Arg(50)->Unit(benchmark::kMicrosecond);

// The search as it asked before: the listing, then each window's title in turn (one or two round
// trips a window).
void BM_TitlesOneByOne(benchmark::State& state) {
  if (!desktop().d) return state.SkipWithError("no X display");
  desktop().grow(static_cast<int>(state.range(0)));
  auto ws = wm::overlay::open_x11_window_system();
  if (!ws) return state.SkipWithError("no X display");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const auto w : ws->top_level_windows()) benchmark::DoNotOptimize(ws->title(w));
  }
  against_bare(state, elapsed_us(start));
}
BENCHMARK(BM_TitlesOneByOne)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_OverlayStatusNoGame(benchmark::State& state) {
  if (!desktop().d) return state.SkipWithError("no X display");
  auto ws = wm::overlay::open_x11_window_system();
  if (!ws) return state.SkipWithError("no X display");
  desktop().grow(static_cast<int>(state.range(0)));
  wm::OverlayState overlay;
  const auto listed = ws->top_level_windows().size();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto status = wm::overlay_status(overlay, ws.get(), false);
    benchmark::DoNotOptimize(status);
  }
  against_bare(state, elapsed_us(start));
  state.counters["windows"] = static_cast<double>(listed);
}
BENCHMARK(BM_OverlayStatusNoGame)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
