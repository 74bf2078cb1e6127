// Playback and output devices on a private PulseAudio server with null sinks, through the
// command channel; what sounds is heard on the sinks' monitors.
#include <sndfile.h>

#include <future>

#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "core/folders.h"
#include "pulse_server.h"
#include "shell/mock_runtime.h"
#include "speech/audio_output.h"
#include "speech/playback.h"
#include "speech/speech_commands.h"
#include "test_env.h"

namespace wm::speech {
namespace {

using namespace std::chrono_literals;
using wm::testing::MonitorRecorder;
namespace fs = std::filesystem;

// The monitors count frames, so times in these tests are frame counts: kSecond / 10 is a tenth of
// a second of sound.
constexpr uint64_t kSecond = MonitorRecorder::kRate;

// A sine tone as an audio file of the given libsndfile format, made here.
std::vector<uint8_t> tone(double seconds, int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, int rate = 44100) {
  // An array rather than a pointer to the literal, because mkstemp writes the chosen name over the
  // X's.
  char path[] = "/tmp/wickmere-tone-XXXXXX";
  const int fd = ::mkstemp(path);
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = format;
  // SF_TRUE hands the descriptor to libsndfile, so sf_close closes it as well.
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (file == nullptr) throw std::runtime_error(sf_strerror(nullptr));
  // Two interleaved channels: half a second at 44100 is 22050 frames or 44100 samples. The integer
  // division i / 2 below gives both samples of a frame the same value.
  std::vector<float> frames(static_cast<size_t>(seconds * rate) * 2);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = 0.5f * std::sin(2 * M_PI * 440 * (i / 2) / rate);
  sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size() / 2));
  // Closing completes the header and flushes the encoder, so the file is read only after this.
  sf_close(file);
  const std::string bytes = wm::testing::read_file(path);
  ::unlink(path);
  return {bytes.begin(), bytes.end()};
}

json bytes_json(const std::vector<uint8_t>& bytes) {
  json array = json::array();
  for (uint8_t b : bytes) array.push_back(b);
  return array;
}

// Tries up to 3000 times, 5 ms apart, so about 15 seconds at least, and looks once more after the
// last pause. The probe runs repeatedly and should only observe.
template <class Probe>
bool eventually(Probe probe, int tries = 3000) {
  for (int i = 0; i < tries; ++i) {
    if (probe()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return probe();
}

// The four sinks: two named "Alpha", two named "beta", the last of them the default.
const std::vector<wm::testing::NullSink> kSinks = {
    {"a1", "Alpha"}, {"a2", "Alpha"}, {"b1", "beta"}, {"b2", "beta"}};

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writing to a worker or server that has gone then fails with an error instead of ending the
    // test program.
    wm::ignore_sigpipe();
    server_ = std::make_unique<wm::testing::PulseServer>(env_.root() / "pulse", kSinks, "b2");
    WorkerOptions options;
    options.program = WICKMERE_VOICE_WORKER;
    // The slot alone starts no process; a later test relies on there being no worker until one is
    // needed.
    worker_ = std::make_unique<WorkerSlot>(options);
    SpeechServices services;
    services.worker = [this]() -> WorkerSlot& { return *worker_; };
    register_speech_commands(table_, services);
    app_.set_command_handler(
        [this](shell::App& a, shell::Call c) { return wm::dispatch(table_, a, std::move(c)); });
  }
  // A test that ended early may leave a 10-second tone playing. Stopping it first keeps the wait
  // for the pools short, and the wait has to finish before the fields that the calls use are
  // destroyed.
  void TearDown() override {
    (void)app_.call("tts_stop");
    app_.wait_pools_idle();
  }

  // Starts a call and hands back its answer to come.
  std::future<shell::Answer> start(const std::string& name, json args) {
    // The reply may come after this method has returned, so it shares ownership of the promise.
    auto promise = std::make_shared<std::promise<shell::Answer>>();
    std::future<shell::Answer> answer = promise->get_future();
    shell::Call call;
    call.name = name;
    call.args = std::move(args);
    call.window_label = "main";
    call.reply = [promise](shell::Answer a) { promise->set_value(std::move(a)); };
    app_.invoke(std::move(call));
    return answer;
  }
  // Waits, boundedly, for a call's answer while the main queue keeps running.
  shell::Answer await(std::future<shell::Answer>& answer) {
    // Waits up to 6000 times 5 ms, about 30 seconds. Pumping is part of the wait: work queued for
    // the main thread runs only when this thread runs it, so simply blocking on the future could
    // hold up the answer.
    for (int i = 0; i < 6000 && answer.wait_for(5ms) != std::future_status::ready; ++i) app_.pump();
    if (answer.wait_for(0s) != std::future_status::ready) throw std::runtime_error("no answer");
    // The future gives its value once, so await can be called only once for each started call.
    return answer.get();
  }
  std::vector<fs::path> temp_speech_files() const {
    std::vector<fs::path> found;
    if (auto dir = folders::private_temp())
      for (const auto& entry : fs::directory_iterator(*dir))
        if (entry.path().filename().string().starts_with("tallowmark-tts-")) found.push_back(entry.path());
    return found;
  }

  // The order of these fields matters, since they are destroyed from the bottom up: app_ goes
  // before the table its handler refers to, the worker before the server, and the server before
  // the environment whose folder it lives in.
  wm::testing::TempEnv env_;
  std::unique_ptr<wm::testing::PulseServer> server_;
  std::unique_ptr<WorkerSlot> worker_;
  CommandTable table_;
  shell::mock::MockApp app_;
};

TEST_F(PlaybackTest, ListsTheSinksByNameInTheServersOrder) {
  const auto answer = app_.call("tts_list_output_devices");
  ASSERT_TRUE(answer.ok) << answer.error;
  // Both pairs of equal names stay in the list; nothing is merged or sorted.
  EXPECT_EQ(answer.value, json({"Alpha", "Alpha", "beta", "beta"}));
}

TEST_F(PlaybackTest, PlaysOnTheFirstDeviceOfThatExactNameElseOnTheDefault) {
  struct Row {
    json device;
    size_t heard_on;  // index into kSinks
  };
  const auto short_tone = tone(0.5);
  // "Alpha" means the first of its two sinks and "beta" the first of its own, index 2. "alpha"
  // differs in case, so like an unknown name or null it goes to the default b2, index 3.
  for (const Row& row :
       {Row{"Alpha", 0}, Row{"beta", 2}, Row{"alpha", 3}, Row{"Nowhere", 3}, Row{nullptr, 3}}) {
    std::vector<std::unique_ptr<MonitorRecorder>> monitors;
    // All four sinks are recorded, and from before the playback, so that sound on a wrong one is
    // caught too.
    for (const auto& sink : kSinks) monitors.push_back(std::make_unique<MonitorRecorder>(sink.name));
    const auto answer =
        app_.call("tts_play_audio", {{"bytes", bytes_json(short_tone)}, {"deviceName", row.device}});
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_TRUE(eventually([&] { return monitors[row.heard_on]->loud() >= kSecond / 10; })) << row.device;
    for (size_t i = 0; i < kSinks.size(); ++i) {
      if (i == row.heard_on) continue;
      // Null sinks add no noise, so exactly zero can be asked of the others.
      EXPECT_EQ(monitors[i]->loud(), 0u) << row.device << " on " << kSinks[i].name;
    }
  }
}

TEST_F(PlaybackTest, AStopSilencesALongToneAtOnce) {
  MonitorRecorder monitor("b2");
  auto playing = start("tts_play_audio", {{"bytes", bytes_json(tone(10))}});
  ASSERT_TRUE(eventually([&] { return monitor.loud() >= kSecond; }));
  // Read before the stop, so the sound still under way until the stop takes effect falls into the
  // tolerance checked at the end.
  const uint64_t stopped_at = monitor.frames();
  ASSERT_TRUE(app_.call("tts_stop").ok);
  const shell::Answer answer = await(playing);
  // Being stopped counts as a normal end, not as an error.
  EXPECT_TRUE(answer.ok) << answer.error;
  // Long before its end, counted in what the monitor heard.
  EXPECT_LT(monitor.loud(), 5 * kSecond);
  // Silence can be judged only once another second has been recorded; checked earlier, the next
  // line would pass with next to nothing heard.
  ASSERT_TRUE(eventually([&] { return monitor.frames() >= stopped_at + kSecond; }));
  EXPECT_LE(monitor.loud_since(stopped_at), kSecond / 10);
}

TEST_F(PlaybackTest, ANewerPlaybackEndsTheOlderOneAndPlaysToItsEnd) {
  MonitorRecorder monitor("b2");
  auto first = start("tts_play_audio", {{"bytes", bytes_json(tone(10))}});
  ASSERT_TRUE(eventually([&] { return monitor.loud() > 0; }));
  auto second = start("tts_play_audio", {{"bytes", bytes_json(tone(0.5))}});
  const shell::Answer first_answer = await(first);
  EXPECT_TRUE(first_answer.ok) << first_answer.error;
  // The older call has been answered while the newer one still plays, so its answer did not have
  // to wait for the newer tone to finish.
  EXPECT_NE(second.wait_for(0s), std::future_status::ready);
  const shell::Answer second_answer = await(second);
  EXPECT_TRUE(second_answer.ok) << second_answer.error;
}

TEST_F(PlaybackTest, BlankTextAndEmptyBytesStopNothing) {
  MonitorRecorder monitor("b2");
  auto playing = start("tts_play_audio", {{"bytes", bytes_json(tone(10))}});
  ASSERT_TRUE(eventually([&] { return monitor.loud() > 0; }));
  // Taken once the tone is heard, so that the tone's own start is not mistaken for a change made
  // by the blank calls.
  const uint64_t generation = PLAYBACK.load();
  EXPECT_TRUE(app_.call("tts_speak_sapi", {{"text", " \t\n "}}).ok);
  EXPECT_TRUE(app_.call("tts_play_audio", {{"bytes", json::array()}}).ok);
  EXPECT_EQ(PLAYBACK.load(), generation);
  // Blank text is answered without starting a worker.
  EXPECT_EQ(worker_->worker_pid(), std::nullopt);
  const uint64_t heard = monitor.loud();
  // Another fifth of a second of sound, with the call still unanswered, shows that the tone really
  // goes on and was not merely left in a buffer.
  EXPECT_TRUE(eventually([&] { return monitor.loud() >= heard + kSecond / 5; }));
  EXPECT_NE(playing.wait_for(0s), std::future_status::ready);
  ASSERT_TRUE(app_.call("tts_stop").ok);
  EXPECT_TRUE(await(playing).ok);
}

TEST_F(PlaybackTest, PlaysEveryAcceptedFormat) {
  struct Row {
    const char* name;
    int format;
  };
  // libsndfile also makes these files, so it has to be able to write each format here; otherwise
  // tone() throws and the test fails before playing.
  for (const Row row :
       {Row{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, Row{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        Row{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        Row{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}}) {
    MonitorRecorder monitor("b2");
    const auto answer = app_.call("tts_play_audio", {{"bytes", bytes_json(tone(0.3, row.format))}});
    EXPECT_TRUE(answer.ok) << row.name << ": " << answer.error;
    EXPECT_TRUE(eventually([&] { return monitor.loud() >= kSecond / 10; })) << row.name;
  }
}

TEST_F(PlaybackTest, BytesThatAreNoAudioAnswerTheDecodersText) {
  const std::string text = "Item Class: Rings\nRarity: Rare\n";
  const auto answer = app_.call("tts_play_audio", {{"bytes", bytes_json({text.begin(), text.end()})}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Format not recognised.");
}

TEST_F(PlaybackTest, AnUnpluggedDeviceEndsThePlaybackWithTheLibrarysText) {
  MonitorRecorder monitor("a1");
  auto playing = start("tts_play_audio", {{"bytes", bytes_json(tone(10))}, {"deviceName", "Alpha"}});
  ASSERT_TRUE(eventually([&] { return monitor.loud() > 0; }));
  // Given a module's name instead of its number, pactl unloads all its instances, so all four
  // sinks go and the stream has none left to move to.
  ASSERT_EQ(server_->pactl({"unload-module", "module-null-sink"}), 0);
  const shell::Answer answer = await(playing);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, pa_strerror(PA_ERR_KILLED));
}

TEST_F(PlaybackTest, TheSystemVoiceSpeaksOnTheNamedDeviceAndLeavesNoFile) {
  MonitorRecorder monitor("a1");
  const auto answer = app_.call("tts_speak_sapi", {{"text", "Hello, exile."}, {"deviceName", "Alpha"}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_TRUE(eventually([&] { return monitor.loud() >= kSecond / 10; }));
  // Checked without waiting: the file has to be gone by the time the call is answered.
  EXPECT_TRUE(temp_speech_files().empty());
}

TEST(PlaybackWithoutServer, ListingAnswersTheLibrarysTextAndPlayingFindsNoDevice) {
  wm::testing::TempEnv env;
  ::setenv("PULSE_SERVER", ("unix:" + (env.root() / "nothing").string()).c_str(), 1);
  // The socket's path does not exist, so the client library reports a refused connection. Listing
  // passes that reason on, while playing answers with its own fixed text.
  const DeviceList devices = list_output_devices();
  EXPECT_EQ(devices.error, std::string(pa_strerror(PA_ERR_CONNECTIONREFUSED)));
  const auto bytes = tone(0.1);
  EXPECT_EQ(play_bytes_blocking(bytes, std::nullopt, PLAYBACK.load()), std::string(kNoOutputDevice));
}

TEST(PlaybackWithoutSinks, ListingIsEmptyAndPlayingFindsNoDevice) {
  wm::testing::TempEnv env;
  wm::testing::PulseServer server(env.root() / "pulse", {}, "");
  const DeviceList devices = list_output_devices();
  // A server without sinks is no failure: the error stays unset and the list is empty, unlike the
  // case without a server.
  EXPECT_EQ(devices.error, std::nullopt);
  EXPECT_TRUE(devices.names.empty());
  // With no sinks there is no default to fall back on either, so an unknown name ends as "no
  // device" here.
  EXPECT_EQ(play_bytes_blocking(tone(0.1), std::string("Alpha"), PLAYBACK.load()),
            std::string(kNoOutputDevice));
}

}  // namespace
}  // namespace wm::speech
