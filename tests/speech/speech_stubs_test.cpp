/*
 * Sends voice and offline speech commands through a mock app and checks that each gives its fixed
 * answer: a constant value, a "not available" message or an argument error. The parameterised
 * fixture registers the two state objects and routes calls through the dispatcher into the full
 * command table. Each Case row then supplies one call and its expected outcome. Two plain tests
 * follow, one for the listening state after a refused start and one for the names in the table.
 */
#include <gtest/gtest.h>

#include "app/command_registry.h"
#include "case_name.h"
#include "core/dispatcher.h"
#include "shell/mock_runtime.h"
#include "speech/speech_stubs.h"
#include "test_env.h"

namespace {

using wm::json;

// The tests compare this text whole, so a change of wording in the commands has to be made here as
// well.
constexpr const char* kVoice = "Comandi vocali non disponibili in questa versione";
constexpr const char* kOffline = "Voci offline non disponibili in questa versione";

// The error field decides how a row is judged: empty means success and value is compared,
// otherwise value is never looked at and stays nullptr.
struct Case {
  const char* command;
  json args;
  json value;  // when error is empty
  std::string error;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. A row prints like: tts_offline_remove {"id":"anything"}.
void PrintTo(const Case& p, std::ostream* os) { *os << std::string(p.command) + " " + p.args.dump(); }

class SpeechStubs : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    app.states().manage(std::make_shared<wm::VoiceState>());
    app.states().manage(std::make_shared<wm::TtsOfflineState>());
    // The handler reaches table through this, so it may only be called while the fixture is alive.
    app.set_command_handler(
        [this](wm::shell::App& a, wm::shell::Call c) { return wm::dispatch(table, a, std::move(c)); });
  }
  // Members are destroyed in reverse order: the app, whose handler uses table, goes first, and env
  // outlasts both.
  wm::testing::TempEnv env;
  wm::CommandTable table = wm::make_command_table();
  wm::shell::mock::MockApp app;
};

TEST_P(SpeechStubs, AnswerTheirFixedValues) {
  const Case& c = GetParam();
  const auto answer = app.call(c.command, c.args);
  // voice_stop_listening has a null value and an empty error, so it lands here and must succeed
  // with JSON null.
  if (c.error.empty()) {
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, c.value);
  } else {
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, c.error);
  }
}

// A wrong JSON type is reported as "invalid type". The number 3000000000 in the last row has the
// right type but exceeds the i32 maximum of 2147483647, so it gives "invalid value" instead.
const std::string bad_speaker =
    "invalid args `speaker` for command `tts_offline_speak`: invalid type: string \"two\", expected i32";

// Arguments are checked before the fixed refusal: a threshold of "high" gives the argument error,
// while 0.5 gets as far as kVoice. A null speaker counts as not given, so that row reaches
// kOffline.
INSTANTIATE_TEST_SUITE_P(
    Commands, SpeechStubs,
    ::testing::Values(
        Case{"voice_supported", json::object(), false, ""},
        Case{"voice_list_phrases", json::object(), json::array(), ""},
        Case{"voice_list_input_devices", json::object(), nullptr, kVoice},
        Case{"voice_is_listening", json::object(), false, ""},
        Case{"voice_start_listening", json::object(), nullptr, kVoice},
        Case{"voice_start_listening", {{"deviceName", "Mic"}, {"keywordsThreshold", 0.5}}, nullptr, kVoice},
        Case{"voice_start_listening",
             {{"keywordsThreshold", "high"}},
             nullptr,
             "invalid args `keywordsThreshold` for command `voice_start_listening`: invalid type: string "
             "\"high\", "
             "expected f32"},
        Case{"voice_stop_listening", json::object(), nullptr, ""},
        Case{"tts_offline_voices", json::object(), json::array(), ""},
        Case{"tts_offline_download", {{"id", "it-riccardo"}}, nullptr, kOffline},
        Case{"tts_offline_download", json::object(), nullptr,
             "invalid args `id` for command `tts_offline_download`: command tts_offline_download missing "
             "required key id"},
        Case{"tts_offline_remove", {{"id", "anything"}}, nullptr, kOffline},
        Case{"tts_offline_speak",
             {{"text", "ciao"}, {"voiceId", "v"}, {"speaker", nullptr}, {"speed", 1.25}},
             nullptr,
             kOffline},
        Case{"tts_offline_speak",
             {{"text", "ciao"}},
             nullptr,
             "invalid args `voiceId` for command `tts_offline_speak`: command tts_offline_speak missing "
             "required key "
             "voiceId"},
        Case{"tts_offline_speak",
             {{"text", "ciao"}, {"voiceId", "v"}, {"speaker", "two"}},
             nullptr,
             bad_speaker},
        Case{"tts_offline_speak",
             {{"text", "ciao"}, {"voiceId", "v"}, {"speaker", 3000000000LL}},
             nullptr,
             "invalid args `speaker` for command `tts_offline_speak`: invalid value: integer `3000000000`, "
             "expected "
             "i32"}),
    WM_CASE_NAME(std::string(p.command) + " " + p.args.dump()));

// Both calls go to the same app, so a start that changed the shared state before failing would
// show up in the second answer.
TEST(SpeechStubsState, ListeningNeverStarts) {
  wm::testing::TempEnv env;
  wm::shell::mock::MockApp app;
  app.states().manage(std::make_shared<wm::VoiceState>());
  auto table = wm::make_command_table();
  app.set_command_handler(
      [&](wm::shell::App& a, wm::shell::Call c) { return wm::dispatch(table, a, std::move(c)); });
  EXPECT_FALSE(app.call("voice_start_listening").ok);
  EXPECT_EQ(app.call("voice_is_listening").value, false);
}

// Checks presence only; further commands in the table do not fail it, and a missing one is printed
// by name.
TEST(CommandRegistry, HoldsTheHostCommands) {
  const auto names = wm::make_command_table().names();
  for (const char* name :
       {"store_get", "store_set", "store_remove", "voice_supported", "voice_list_phrases",
        "voice_list_input_devices", "voice_is_listening", "voice_start_listening", "voice_stop_listening",
        "tts_offline_voices", "tts_offline_download", "tts_offline_remove", "tts_offline_speak"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
