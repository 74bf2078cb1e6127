// Cost of the character scan over a large client log, against counting the same file's lines
// with memchr, and cost of a tail poll that finds nothing new, against a bare stat().
//
// WICKMERE_BENCH_LOG_MB sets the generated log's size (default 1024). The log lives in a
// private temporary folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_scan.h"
#include "log/log_tail.h"

namespace {

std::string g_path;
// The size measured on disk after generation. It serves as the bytes per pass for throughput and
// as the offset at which the tail poll starts.
uint64_t g_size = 0;

// Mostly the engine's chatter, as in a real log; now and then a session with areas,
// level-ups, rewards and passives for one of several characters.
void generate_log(const std::string& path, uint64_t target) {
  static const char* kNoise[] = {
      "[INFO Client 2932] [SHADER] Delay: ON, ms: 23",
      "[DEBUG Client 2932] [ENGINE] Init graphics subsystem with device 0",
      "[INFO Client 2932] [SOUND] Loading bank Audio/Sound Effects/Monsters/Act1.bank",
      "[DEBUG Client 2932] Got Instance Details from login server",
      "[INFO Client 2932] [TEXTURE] Streaming mip level 3 for Art/Textures/Environment/grass_01.dds",
      "[DEBUG Client 2932] [STORAGE] Bundle Art/Models/Terrain/Forest.bundle opened in 3 ms",
      "[INFO Client 2932] [SCENE] Set Source [Clearfell Encampment]",
      "[INFO Client 2932] [WINDOW] Gained focus",
      "[DEBUG Client 2932] [NETWORK] Ping 42 ms, jitter 3 ms",
      "[INFO Client 2932] #Trader: WTB Exalted Orb for 3 Divine, pm me",
  };
  // A character's name, class and level share one index, so the three arrays must keep the same
  // length of six, which is also the modulus used to pick one.
  static const char* kNames[] = {"Aria", "Bram", "Cid", "Dana", "Eli", "Fenn"};
  static const char* kClasses[] = {"Monk", "Ranger", "Warrior", "Sorceress", "Mercenary", "Witch"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The fixed seed makes repeated runs of one build scan the same log for the same size.
  std::mt19937 rng(7);
  std::string chunk;
  chunk.reserve(8 << 20);
  // Counts only flushed bytes, and a flush comes at 8 MiB or more. The log therefore overshoots
  // its target: asking for 1 MiB still gives a little over 8 MiB.
  uint64_t written = 0;
  int levels[6] = {1, 1, 1, 1, 1, 1};
  // The longest stamp is 40 characters and a terminating zero: 20 for date and time, 11 for the
  // line number, 9 for the hex field.
  char stamp[64];
  for (uint64_t n = 0; written < target; ++n) {
    const unsigned sec = static_cast<unsigned>(n / 40);
    std::snprintf(stamp, sizeof stamp, "2025/%02u/%02u %02u:%02u:%02u %u %08x ", 1 + sec / 2592000 % 12,
                  1 + sec / 86400 % 28, sec / 3600 % 24, sec / 60 % 60, sec % 60, static_cast<unsigned>(n),
                  static_cast<unsigned>(rng()));
    chunk += stamp;
    // Out of 100,000 lines about 12 are level-ups, 18 areas, 10 skill points, 10 passives and 2
    // connections. The other 99,948 are noise, so the scan spends nearly all its time on lines of
    // no interest.
    const unsigned pick = rng() % 100000;
    if (pick < 12) {
      const int who = static_cast<int>(rng() % 6);
      // The level is raised before it is printed, so a character's first line says level 2. The
      // remainder keeps it to two digits at most.
      chunk += "[INFO Client 2932] : " + std::string(kNames[who]) + " (" + kClasses[who] + ") is now level " +
               std::to_string(++levels[who] % 100);
    } else if (pick < 30) {
      // Area names run from G1_0 to G6_14.
      chunk += "[DEBUG Client 2932] Generating level " + std::to_string(rng() % 80) + " area \"G" +
               std::to_string(1 + rng() % 6) + "_" + std::to_string(rng() % 15) + "\" with seed " +
               std::to_string(rng());
    } else if (pick < 40) {
      chunk += "[INFO Client 2932] : You have received 2 Passive Skill Points.";
    } else if (pick < 50) {
      chunk += "[DEBUG Client 2932] Successfully allocated passive skill id: node" +
               std::to_string(rng() % 900) + ", name: Some Node";
    } else if (pick < 52) {
      chunk += "[INFO Client 2932] Async connecting to eu1.login.example:6112";
    } else {
      chunk += kNoise[rng() % std::size(kNoise)];
    }
    chunk += '\n';
    if (chunk.size() >= (8u << 20)) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      written += chunk.size();
      chunk.clear();
    }
  }
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

// The baseline: read the file in the scan's block size and count its line feeds.
void BM_LineCountMemchr(benchmark::State& state) {
  // Using the scan's own buffer size keeps the read calls alike, so the ratio compares the work
  // done on the bytes.
  std::vector<char> buf(wm::log::kScanBuffer);
  for (auto _ : state) {
    wm::log::SharedReadFile f;
    if (!f.open(g_path).empty()) state.SkipWithError("open failed");
    uint64_t lines = 0;
    for (;;) {
      size_t got = 0;
      // read returns an error text, empty on success. Zero bytes read means the end of the file.
      if (!f.read(buf.data(), buf.size(), &got).empty() || got == 0) break;
      const char* p = buf.data();
      const char* end = p + got;
      // Each search starts just past the last line feed. When that feed was the final byte the
      // remaining length is 0, memchr returns null and the loop ends.
      while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
        ++lines;
        ++p;
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}

void BM_LogCharacters(benchmark::State& state) {
  for (auto _ : state) {
    auto r = wm::log::scan_log_characters(g_path);
    if (std::holds_alternative<std::string>(r)) state.SkipWithError("scan failed");
    // Assigned, not added, so the report shows the count of one scan however many iterations ran.
    state.counters["characters"] = static_cast<double>(std::get<0>(r).size());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}

void BM_StatOnly(benchmark::State& state) {
  for (auto _ : state) {
    struct stat st {};
    benchmark::DoNotOptimize(::stat(g_path.c_str(), &st));
  }
}

void BM_TailPollNothingNew(benchmark::State& state) {
  for (auto _ : state) {
    // The offset is the end of a file that no longer grows, so each poll finds nothing to read.
    auto r = wm::log::read_log_tail(g_path, g_size);
    benchmark::DoNotOptimize(r);
  }
}

// MinTime adds a suffix to the reported name, which RatioReporter cuts off again.
BENCHMARK(BM_LineCountMemchr)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LogCharacters)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StatOnly);
BENCHMARK(BM_TailPollNothingNew);

// Keeps each benchmark's time per iteration for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour is left out when standard output is not a terminal, so redirected output has no escape
  // codes.
  RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Only plain, successful runs are kept. The name is cut at the first slash and the time
    // brought to nanoseconds: 500 ms under BM_LogCharacters/min_time:2.000 is stored as 5e8 under
    // BM_LogCharacters.
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        ns[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] =
            r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1);
    // The base class prints the usual table; without this call only the ratios would appear.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  uint64_t mb = 1024;
  if (const char* env = std::getenv("WICKMERE_BENCH_LOG_MB"); env && *env)
    mb = std::strtoull(env, nullptr, 10);
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/wickmere-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_path = dir + "/Client.txt";
  // The shift turns MiB into bytes: 1024 becomes 1,073,741,824. The file must be complete before
  // its size is taken.
  generate_log(g_path, mb << 20);
  g_size = std::filesystem::file_size(g_path);
  std::printf("log: %.1f MiB\n", static_cast<double>(g_size) / (1 << 20));

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& t = reporter.ns;
  // A benchmark filter can leave either one out, and indexing the map would then insert a zero and
  // spoil the ratio.
  if (t.count("BM_LineCountMemchr") && t.count("BM_LogCharacters")) {
    // Throughput is in units of 10^6 bytes, unlike the MiB printed above: 1,073.7 MB scanned in
    // 5e8 ns gives about 2,147 MB/s.
    const double mbs = static_cast<double>(g_size) / 1e6;
    std::printf("log_characters: %.0f MB/s, line count: %.0f MB/s, ratio %.2fx (goal: at most 1.2x)\n",
                mbs / (t["BM_LogCharacters"] / 1e9), mbs / (t["BM_LineCountMemchr"] / 1e9),
                t["BM_LogCharacters"] / t["BM_LineCountMemchr"]);
  }
  if (t.count("BM_StatOnly") && t.count("BM_TailPollNothingNew"))
    std::printf("quiet read_log_tail poll: %.0f ns, stat(): %.0f ns, ratio %.2fx\n",
                t["BM_TailPollNothingNew"], t["BM_StatOnly"], t["BM_TailPollNothingNew"] / t["BM_StatOnly"]);

  // With an error_code a failed clean-up does not throw, so the finished run still exits with 0.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
