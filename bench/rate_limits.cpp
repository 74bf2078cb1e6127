// The wait read from a trade answer's rate-limit headers at growing sizes, each against one
// pass over the same header bytes: the ratio must stay flat as the headers grow. The headers
// are the shape that once held a search for a minute: one rule named over and over, with as
// many limits and states as the headers hold.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "price_check/pacing.h"

namespace {

wm::net::Headers headers_of(int64_t repeats) {
  auto joined = [](int64_t n, const std::string& piece) {
    std::string out;
    for (int64_t i = 0; i < n; ++i) out += (i ? "," : "") + piece;
    return out;
  };
  return {{"X-Rate-Limit-Rules", joined(repeats, "Ip")},
          {"X-Rate-Limit-Ip", joined(repeats / 10, "8:10:60")},
          {"X-Rate-Limit-Ip-State", joined(repeats / 10, "1:10:0")}};
}

int64_t bytes_of(const wm::net::Headers& headers) {
  int64_t n = 0;
  for (const auto& [name, value] : headers) n += static_cast<int64_t>(name.size() + value.size());
  return n;
}

void BM_RateLimitWait(benchmark::State& state) {
  const auto headers = headers_of(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(wm::price_check::rate_limit_wait(200, headers));
  state.SetBytesProcessed(state.iterations() * bytes_of(headers));
}

// The baseline: counting the commas of every header once.
void BM_OnePass(benchmark::State& state) {
  const auto headers = headers_of(state.range(0));
  for (auto _ : state) {
    int64_t commas = 0;
    for (const auto& [name, value] : headers)
      for (char c : value) commas += c == ',';
    benchmark::DoNotOptimize(commas);
  }
  state.SetBytesProcessed(state.iterations() * bytes_of(headers));
}

BENCHMARK(BM_OnePass)->RangeMultiplier(2)->Range(2'500, 20'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RateLimitWait)->RangeMultiplier(2)->Range(2'500, 20'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
