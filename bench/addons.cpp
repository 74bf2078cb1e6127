// The add-on system's file work against the system's own tools, in one run:
//  - extract_zip against `unzip -q` on 5,000 files of 4 KiB and on one file of 64 MiB;
//  - a fresh addons_fetch_cached hit among 10, 10,000 and 100,000 cached texts against a bare
//    open and read of that one file (the hit should not grow with the cache);
//  - the image-cache sweep of 100,000 files against `find -mtime +6 -delete`.
// Everything lives in a private temporary folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "addons/addon_net.h"
#include "addons/bridge.h"
#include "addons/cache.h"
#include "addons/extract.h"
#include "shell/mock_runtime.h"
#include "store/settings_store.h"

namespace {

namespace fs = std::filesystem;

// main fills this in before any benchmark runs, because each fixture path below is built from it.
fs::path g_dir;

// The same n and seed give the same text, so an archive of a given shape has the same contents on
// each run.
std::string bytes_of(size_t n, uint32_t seed) {
  // Text-like bytes: compressible as real bundles are, not a run of one letter.
  std::mt19937 rng(seed);
  // The loop below picks with rng() % 9, so that number must follow the count of words here. The
  // last word may run past n by up to 8 bytes, which resize cuts off.
  static const std::string words[] = {"const ", "return ", "function ", "panel", "(x)",
                                      "{}",     ";\n",     "  ",        "=> "};
  std::string s;
  while (s.size() < n) s += words[rng() % 9];
  s.resize(n);
  return s;
}

// Builds the archive on disk once per shape and returns its bytes. extract_bench uses the bytes,
// while unzip_bench only needs the file to exist and works out the same path again, so the two
// name formulas must stay alike.
std::string make_zip(size_t files, size_t size) {
  const fs::path path = g_dir / ("bench-" + std::to_string(files) + "-" + std::to_string(size) + ".zip");
  if (!fs::exists(path)) {
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    // zip_source_buffer does not copy, and libzip reads the data only in zip_close. The texts must
    // therefore live until then, and sizing the vector up front keeps them from moving.
    std::vector<std::string> keep(files);
    for (size_t i = 0; i < files; ++i) {
      keep[i] = bytes_of(size, static_cast<uint32_t>(i));
      zip_source_t* s = zip_source_buffer(z, keep[i].data(), keep[i].size(), 0);
      // A hundred files share a folder: file 250 becomes dist/part2/f250.js, and 5,000 files fill
      // part0 to part49.
      zip_file_add(z, ("dist/part" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".js").c_str(), s,
                   0);
    }
    // The compressing and writing happen here, so the file can be read back only after this call.
    zip_close(z);
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void extract_bench(benchmark::State& state, size_t files, size_t size) {
  // The archive is loaded before the loop, so reading it from disk is not part of the measured
  // time.
  const std::string archive = make_zip(files, size);
  const fs::path out = g_dir / "out-ours";
  for (auto _ : state) {
    // Clearing the last round's output is kept off the clock, and each round starts with an empty
    // folder.
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    // A returned value is the error text; an empty optional means success.
    if (auto e = wm::addons::extract_zip(archive, out)) state.SkipWithError(e->c_str());
  }
  // Throughput counts unpacked bytes: 5,000 files of 4,096 bytes are 20,480,000 per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files * size));
}

void unzip_bench(benchmark::State& state, size_t files, size_t size) {
  make_zip(files, size);
  const fs::path zip = g_dir / ("bench-" + std::to_string(files) + "-" + std::to_string(size) + ".zip");
  const fs::path out = g_dir / "out-unzip";
  // -o overwrites without asking, so unzip cannot stop at a prompt.
  const std::string cmd = "unzip -q -o '" + zip.string() + "' -d '" + out.string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    // The measured time includes starting the shell and the unzip process, which extract_bench
    // does not pay.
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files * size));
}

void BM_ExtractZip_5000x4KiB(benchmark::State& s) { extract_bench(s, 5000, 4096); }
void BM_Unzip_5000x4KiB(benchmark::State& s) { unzip_bench(s, 5000, 4096); }
void BM_ExtractZip_1x64MiB(benchmark::State& s) { extract_bench(s, 1, 64 * 1024 * 1024); }
void BM_Unzip_1x64MiB(benchmark::State& s) { unzip_bench(s, 1, 64 * 1024 * 1024); }
// A fixed count bounds the untimed set-up too, which runs once per iteration.
BENCHMARK(BM_ExtractZip_5000x4KiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Unzip_5000x4KiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExtractZip_1x64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Unzip_1x64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// A profile whose text cache holds n files, one of them the URL's.
fs::path cache_profile(size_t n, const std::string& url) {
  const fs::path config = g_dir / ("profile-" + std::to_string(n));
  const fs::path text = config / "addons" / "cache" / "text";
  // The filler files are written once per n and then shared by both cache benchmarks and by
  // repeated calls of the same one.
  if (!fs::exists(text)) {
    fs::create_directories(text);
    // This writes n - 1 files and the URL's own makes n: for 10, nine fillers and one text.
    for (size_t i = 0; i + 1 < n; ++i)
      std::ofstream(text / (wm::addons::addon_cache_key(std::to_string(i)) + ".txt")) << "x";
  }
  // Written on each call, even when the folder is already there, so the entry is new when the loop
  // starts.
  std::ofstream(text / (wm::addons::addon_cache_key(url) + ".txt")) << bytes_of(2048, 7);
  return config;
}

void BM_CachedHit(benchmark::State& state) {
  // Names under .invalid never resolve, so no server can stand in for a missing cache file.
  const std::string url = "https://example.invalid/data.json";
  wm::shell::mock::MockOptions options;
  options.config_dir = cache_profile(static_cast<size_t>(state.range(0)), url);
  options.worker_threads = 1;
  options.blocking_threads = 1;
  wm::shell::mock::MockApp app(options);
  const auto net = wm::addons::addon_net_from_build();
  for (auto _ : state) {
    auto a = wm::addons::addons_fetch_cached(app, net, url, std::nullopt);
    if (!a.ok) state.SkipWithError(a.error.c_str());
    benchmark::DoNotOptimize(a);
  }
}

void BM_OpenRead(benchmark::State& state) {
  const std::string url = "https://example.invalid/data.json";
  // This must follow the folder layout and key that cache_profile uses, or the loop would open a
  // file that is not there.
  const fs::path file = cache_profile(static_cast<size_t>(state.range(0)), url) / "addons" / "cache" /
                        "text" / (wm::addons::addon_cache_key(url) + ".txt");
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::string s{std::istreambuf_iterator<char>(in), {}};
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_CachedHit)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenRead)->Arg(10)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// 100,000 image copies, every other one 8 days old.
void fill_image_cache(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  // find's -mtime +6 counts whole days and wants more than six, so eight days is past it while the
  // files just written are not. Half of them, 50,000, qualify.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 8);
  for (int i = 0; i < 100000; ++i) {
    const fs::path f = dir / (wm::addons::addon_cache_key(std::to_string(i)) + ".png");
    std::ofstream(f) << "p";
    if (i % 2 == 0) fs::last_write_time(f, old);
  }
}

void BM_Sweep100k(benchmark::State& state) {
  const fs::path dir = g_dir / "sweep";
  for (auto _ : state) {
    state.PauseTiming();
    // A sweep removes files, so the folder is filled again before each iteration, off the clock.
    fill_image_cache(dir);
    state.ResumeTiming();
    wm::addons::sweep_image_cache(dir);
  }
}

void BM_FindDelete100k(benchmark::State& state) {
  const fs::path dir = g_dir / "sweep";
  const std::string cmd = "find '" + dir.string() + "' -maxdepth 1 -type f -mtime +6 -delete";
  for (auto _ : state) {
    state.PauseTiming();
    fill_image_cache(dir);
    state.ResumeTiming();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("find failed");
  }
}
BENCHMARK(BM_Sweep100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindDelete100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // real path only afterwards.
  std::string pattern = (fs::temp_directory_path() / "wickmere-bench-addons-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_dir = pattern;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g_dir);
  return 0;
}
