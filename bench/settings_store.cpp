// Cost of one store_set on a realistic map (a few hundred keys, some of them 100 KB JSON
// values), which rewrites settings.json whole and flushes it to disk, against the same rewrite
// without the flushes and against serialising the map alone. The ratio between the first two
// is the price of a save that survives a power loss.
//
// The files live in a private temporary folder that is removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/mock_runtime.h"
#include "store/settings_store.h"

namespace {

namespace fs = std::filesystem;

fs::path g_dir;

// Window bounds, theme and language flags, per-act progress and a few large saved builds and
// search lists, as the front end keeps them.
wm::SettingsMap realistic_map() {
  wm::SettingsMap map;
  for (int i = 0; i < 300; ++i)
    map["CW_SETTING_" + std::to_string(i) + "_V1"] = "{\"enabled\":true,\"n\":" + std::to_string(i) + "}";
  for (int i = 0; i < 4; ++i) {
    std::string big = "[";
    while (big.size() < 100 * 1024)
      big += "{\"name\":\"Saved search \\\"vaal\\\"\",\"text\":\"\\\"ab|cd\\\" ü\"},";
    big.back() = ']';
    map["CW_BIG_" + std::to_string(i) + "_V1"] = big;
  }
  map["TALLOWMARK_WINDOW_BOUNDS_V1"] = R"({"x":10,"y":20,"width":640,"height":860})";
  return map;
}

std::unique_ptr<wm::shell::mock::MockApp> make_app() {
  wm::shell::mock::MockOptions options;
  options.config_dir = g_dir;
  options.worker_threads = 1;
  options.blocking_threads = 1;
  auto app = std::make_unique<wm::shell::mock::MockApp>(options);
  app->states().manage(std::make_shared<wm::SettingsStore>());
  return app;
}

void BM_StoreSet(benchmark::State& state) {
  auto app = make_app();
  auto& store = wm::settings_store(*app);
  for (const auto& [k, v] : realistic_map()) store.write(*app, k, v);
  long n = 0;
  for (auto _ : state) {
    auto error = store.set(*app, "CW_COUNTER_V1", std::to_string(++n));
    if (error) state.SkipWithError(error->c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(g_dir / "settings.json")));
}

// The same rewrite through a temporary file and a rename, without flushing either to disk.
void BM_StoreSetWithoutFlush(benchmark::State& state) {
  auto map = realistic_map();
  long n = 0;
  for (auto _ : state) {
    map["CW_COUNTER_V1"] = std::to_string(++n);
    const std::string text = wm::serialize_settings(map);
    {
      std::ofstream out(g_dir / "baseline.json.tmp", std::ios::binary | std::ios::trunc);
      out << text;
    }
    fs::rename(g_dir / "baseline.json.tmp", g_dir / "baseline.json");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(g_dir / "baseline.json")));
}

void BM_SerialiseOnly(benchmark::State& state) {
  auto map = realistic_map();
  for (auto _ : state) benchmark::DoNotOptimize(wm::serialize_settings(map));
}

BENCHMARK(BM_StoreSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreSetWithoutFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerialiseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "wickmere-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_dir = pattern;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  return 0;
}
