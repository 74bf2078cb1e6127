// The character scan over a long-time player's log at growing sizes, each against `wc -l` on
// the same file and against the same count in this process: the scan's time per byte must
// stay flat as the log grows.
//
// The log holds one character's N distinct passive allocations, then N/10 logins each with a
// passive before a new character shows (so the characters grow with the log), then one long
// session in which a new name meets the player's own character every other line: every step
// of the scan meets a list that grows with the log. N is 25,000, 50,000 and 100,000.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "log/log_scan.h"

extern char** environ;

namespace {

constexpr int kSizes[] = {25'000, 50'000, 100'000};
std::map<int, std::string> g_paths;
std::map<int, uint64_t> g_bytes;

void generate(const std::string& path, int passives) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  auto line = [&](int n, const std::string& body) {
    char stamp[64];
    const int sec = n / 4;
    std::snprintf(stamp, sizeof stamp, "2025/%02d/%02d %02d:%02d:%02d %d 0badf00d ", 1 + sec / 2419200 % 12,
                  1 + sec / 86400 % 28, sec / 3600 % 24, sec / 60 % 60, sec % 60, n);
    out << stamp << body << '\n';
  };
  int n = 0;
  line(n++, "[INFO Client 2932] : Main (Monk) is now level 90");
  for (int i = 0; i < passives; ++i)
    line(n++, "[DEBUG Client 2932] Successfully allocated passive skill id: node_" + std::to_string(i) +
                  ", name: Some Node");
  for (int i = 0; i < passives / 10; ++i) {
    line(n++, "[INFO Client 2932] Async connecting to eu1.login.example:6112");
    line(n++, "[DEBUG Client 2932] Successfully allocated passive skill id: alt_" + std::to_string(i) +
                  ", name: Some Node");
    line(n++, "[INFO Client 2932] : Alt" + std::to_string(i) + " (Monk) is now level 3");
  }
  line(n++, "[INFO Client 2932] Async connecting to eu1.login.example:6112");
  line(n++, "[DEBUG Client 2932] Generating level 1 area \"G1_1\" with seed 5");
  line(n++, "[INFO Client 2932] : Me (Ranger) is now level 2");
  for (int i = 0; i < passives / 10; ++i) {
    line(n++, "[INFO Client 2932] : Passer" + std::to_string(i) + " (Witch) is now level 9");
    line(n++, "[INFO Client 2932] : Me (Ranger) is now level 2");
  }
}

void BM_Scan(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto r = wm::log::scan_log_characters(g_paths[size]);
    if (std::holds_alternative<std::string>(r)) state.SkipWithError("scan failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes[size]));
}

// The baseline: the system's line count over the same file, started and awaited each time.
void BM_WcL(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  std::string path = g_paths[size];
  char wc[] = "wc";
  char l[] = "-l";
  char* argv[] = {wc, l, path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
        status != 0)
      state.SkipWithError("wc -l failed");
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes[size]));
}

// The same count in this process, read in the scan's block size: wc -l without starting a
// program, so that the comparison holds at every size.
void BM_LineCount(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  std::vector<char> buf(wm::log::kScanBuffer);
  for (auto _ : state) {
    std::ifstream in(g_paths[size], std::ios::binary);
    uint64_t lines = 0;
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
      const char* p = buf.data();
      const char* end = p + in.gcount();
      while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
        ++lines;
        ++p;
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes[size]));
}

BENCHMARK(BM_WcL)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineCount)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/wickmere-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  for (int size : kSizes) {
    g_paths[size] = dir + "/Client-" + std::to_string(size) + ".txt";
    generate(g_paths[size], size);
    g_bytes[size] = std::filesystem::file_size(g_paths[size]);
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  for (int size : kSizes) {
    const std::string arg = "/" + std::to_string(size);
    auto scan = reporter.ms.find("BM_Scan" + arg), wc = reporter.ms.find("BM_WcL" + arg),
         count = reporter.ms.find("BM_LineCount" + arg);
    if (scan == reporter.ms.end() || wc == reporter.ms.end() || count == reporter.ms.end()) continue;
    std::printf(
        "%d passives (%.1f MB): scan %.1f ms; wc -l %.1f ms, ratio %.2fx; line count %.1f ms, ratio %.2fx\n",
        size, static_cast<double>(g_bytes[size]) / 1e6, scan->second, wc->second, scan->second / wc->second,
        count->second, scan->second / count->second);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
