// What checking a page's message before it is parsed costs: parse_envelope (a pass that
// refuses deep nesting and repeated keys, then the parse) against the plain parse of the same
// text, for a small command and for a large byte payload.
#include <benchmark/benchmark.h>

#include <string>

#include "shell/plugin_ipc.h"

namespace {

std::string small_message() {
  return R"({"cmd":"store_set","args":{"key":"TALLOWMARK_THEME_V1","value":"{\"theme\":\"abyss\",\"scale\":1.4}"}})";
}

std::string audio_message() {
  std::string m = R"({"cmd":"tts_play_audio","args":[)";
  for (int i = 0; i < 200000; ++i) m += std::to_string(i % 256) + (i + 1 < 200000 ? "," : "");
  return m + "]}";
}

void checked(benchmark::State& state, const std::string& body) {
  for (auto _ : state) benchmark::DoNotOptimize(wm::shell::parse_envelope(body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

void plain(benchmark::State& state, const std::string& body) {
  for (auto _ : state) benchmark::DoNotOptimize(wm::shell::json::parse(body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}

BENCHMARK_CAPTURE(plain, small, small_message());
BENCHMARK_CAPTURE(checked, small, small_message());
BENCHMARK_CAPTURE(plain, audio_200k, audio_message());
BENCHMARK_CAPTURE(checked, audio_200k, audio_message());

}  // namespace

BENCHMARK_MAIN();
