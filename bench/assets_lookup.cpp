// Asset look-up against a hash map of the same keys, and the cost of decoding a module.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/assets/packed_set.h"

namespace {

using wm::shell::assets::decode_entry;
using wm::shell::assets::embedded_set;
using wm::shell::assets::find_entry;
using wm::shell::assets::PackedAssetTable;
using wm::shell::assets::PackedEntry;

// Together with std::equal_to<> this lets the map be searched by string_view. Without
// is_transparent each look-up would need a std::string, and the baseline would pay for building
// it.
struct TransparentHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

std::vector<std::string> keys() { return PackedAssetTable(embedded_set()).paths(); }

void BM_PerfectHashLookup(benchmark::State& state) {
  const auto ks = keys();
  const auto& set = embedded_set();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_entry(set, ks[i]));
    // Steps through the keys in turn, so each look-up is a hit. Wrapping by comparison avoids a
    // division in the timed loop; it relies on there being at least one key.
    if (++i == ks.size()) i = 0;
  }
}
BENCHMARK(BM_PerfectHashLookup);

void BM_UnorderedMapLookup(benchmark::State& state) {
  const auto ks = keys();
  const auto& set = embedded_set();
  std::unordered_map<std::string, const PackedEntry*, TransparentHash, std::equal_to<>> map;
  // The map stores pointers to the entries find_entry returns, so both benchmarks end at the same
  // data.
  for (const auto& k : ks) map.emplace(k, find_entry(set, k));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(std::string_view(ks[i])));
    if (++i == ks.size()) i = 0;
  }
}
BENCHMARK(BM_UnorderedMapLookup);

// The largest script stands for a typical module the page loads.
const PackedEntry* largest_script() {
  const auto& set = embedded_set();
  // Stays null until a key ending in .js turns up; on equal sizes the first one found is kept.
  // With no script at all, /index.html is used.
  const PackedEntry* best = nullptr;
  for (const auto& k : keys()) {
    const PackedEntry* e = find_entry(set, k);
    if (k.ends_with(".js") && (!best || e->file_size > best->file_size)) best = e;
  }
  return best ? best : find_entry(set, "/index.html");
}

void BM_DecodeModule(benchmark::State& state) {
  const PackedEntry* e = largest_script();
  for (auto _ : state) benchmark::DoNotOptimize(decode_entry(embedded_set(), *e));
  // Both module benchmarks count file_size bytes per iteration, so their throughputs compare
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e->file_size));
  // The key is passed with its length, so nothing here relies on a terminating zero.
  state.SetLabel(std::string(e->key, e->key_size));
}
BENCHMARK(BM_DecodeModule);

// Baseline for decoding: copying the same number of bytes.
void BM_CopyModuleBytes(benchmark::State& state) {
  const PackedEntry* e = largest_script();
  std::vector<uint8_t> src(e->file_size, 1);
  for (auto _ : state) {
    // The buffer is made inside the loop, so the baseline covers allocating and zero-filling it as
    // well as the copy.
    std::vector<uint8_t> out(src.size());
    std::memcpy(out.data(), src.data(), src.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e->file_size));
}
BENCHMARK(BM_CopyModuleBytes);

}  // namespace

BENCHMARK_MAIN();
