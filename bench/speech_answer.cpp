// The answer of tts_speak_elevenlabs (the audio file as a JSON array of numbers) for 1 and
// 8 MiB of audio, through the dispatcher and into the reply text the page receives, against a
// command that fetches the same audio and answers a JSON string of its length. The audio comes from a
// loopback server, as the service's would. The counter peak_MB is the most memory the call held
// at once beyond what the process held before it.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/dispatcher.h"
#include "shell/mock_runtime.h"
#include "speech/speech_commands.h"

namespace {

using wm::shell::json;

struct Fixture {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string audio;
  wm::CommandTable table;
  std::unique_ptr<wm::shell::mock::MockApp> app;

  explicit Fixture(size_t size) : audio(size, '\0') {
    for (size_t i = 0; i < size; ++i) audio[i] = static_cast<char>((i * 131) & 0xFF);
    server.Post(R"(/v1/text-to-speech/.*)", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(audio, "audio/mpeg");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Bounded: listen_after_bind runs at once on a bound socket.
    for (int i = 0; i < 1000 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    wm::speech::SpeechServices services;
    services.cloud = [this] {
      wm::speech::CloudVoiceEnv env;
      env.base_url = "http://127.0.0.1:" + std::to_string(port);
      return env;
    };
    wm::speech::register_speech_commands(table, services);
    // The same call to the service, answered as a string of the audio's length.
    table.add("bench_text_answer", wm::Runs::Task, [services](wm::CommandContext&) {
      auto fetched = wm::speech::speak_elevenlabs(services.cloud(), "Hello, exile.", "k", "v");
      return wm::shell::Answer::success(std::string(fetched.value ? fetched.value->size() : 0, 'a'));
    });
    // The same audio held as a json array before it is written out: what the answer would cost
    // without writing the digits directly.
    table.add("bench_array_value", wm::Runs::Task, [services](wm::CommandContext&) {
      auto fetched = wm::speech::speak_elevenlabs(services.cloud(), "Hello, exile.", "k", "v");
      json array = json::array();
      for (unsigned char b : fetched.value.value_or(std::string())) array.push_back(b);
      return wm::shell::Answer::success(std::move(array));
    });
    app = std::make_unique<wm::shell::mock::MockApp>();
    app->set_command_handler(
        [this](wm::shell::App& a, wm::shell::Call c) { return wm::dispatch(table, a, std::move(c)); });
  }
  ~Fixture() {
    app.reset();
    server.stop();
    thread.join();
  }
};

// The most memory the process held during the call beyond what it held before: the peak of its
// resident set (reset through /proc/self/clear_refs) less the resident set at the start, with
// freed memory handed back first.
struct PeakMemory {
  static size_t status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::strlen(field)));
    return 0;
  }
  size_t base = [] {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return status_kb("VmRSS:");
  }();
  double finish() const {
    const size_t peak = status_kb("VmHWM:");
    return peak > base ? static_cast<double>(peak - base) / 1e3 : 0;
  }
};

void run(benchmark::State& state, const char* command) {
  Fixture fixture(static_cast<size_t>(state.range(0)) << 20);
  const json args = {{"text", "Hello, exile."}, {"apiKey", "k"}, {"voiceId", "v"}};
  double peak = 0;
  size_t reply = 0;
  for (auto _ : state) {
    PeakMemory memory;
    const wm::shell::Answer answer = fixture.app->call(command, args);
    const std::string text = answer.to_reply_text();
    peak = std::max(peak, memory.finish());
    reply = text.size();
    if (!answer.ok) state.SkipWithError(answer.error.c_str());
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["peak_MB"] = peak;
  state.counters["reply_MB"] = static_cast<double>(reply) / 1e6;
}

void BM_SpeakAnswerAsByteArray(benchmark::State& state) { run(state, "tts_speak_elevenlabs"); }
void BM_TextAnswerOfTheSameLength(benchmark::State& state) { run(state, "bench_text_answer"); }
void BM_ByteArrayHeldAsJsonValue(benchmark::State& state) { run(state, "bench_array_value"); }

BENCHMARK(BM_TextAnswerOfTheSameLength)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ByteArrayHeldAsJsonValue)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpeakAnswerAsByteArray)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
