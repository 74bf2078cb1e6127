// The speech commands through the command channel that need no sound server: the key in the
// credential store, starting the worker ahead of need, and what a failed render leaves behind.
#include "speech/speech_commands.h"

#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "core/folders.h"
#include "core/linux/child_spawn.h"
#include "shell/mock_runtime.h"
#include "speech/playback.h"
#include "test_env.h"

namespace wm::speech {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the speech commands end to end inside the test process: a mock app hands each call to the
// command table, whose services lead to a fake worker and an in-memory credential store. The
// services look up worker_ and store_ at the time of the call, so a test can swap the worker after
// registration. Tests then check the answer together with what was left behind in the store, the
// worker slot, the temporary folder and the PLAYBACK counter.
class SpeechCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this, writing to a worker that has gone would end the test process by signal instead
    // of returning an error.
    wm::ignore_sigpipe();
    WorkerOptions options;
    options.program = WICKMERE_FAKE_VOICE_WORKER;
    // Only the text "hang" gets the short limit, so the timeout test is quick while other requests
    // have 15 s on a slow machine.
    options.reply_limit = [](std::string_view text) -> std::chrono::milliseconds {
      return text == "hang" ? 300ms : 15s;
    };
    worker_ = std::make_unique<WorkerSlot>(options);
    SpeechServices services;
    services.worker = [this]() -> WorkerSlot& { return *worker_; };
    services.credential_store = [this] { return store_; };
    register_speech_commands(table_, services);
    app_.set_command_handler(
        [this](shell::App& a, shell::Call c) { return wm::dispatch(table_, a, std::move(c)); });
  }
  // The handlers reach the table and the worker through this, so pooled work has to finish while
  // those members still exist.
  void TearDown() override { app_.wait_pools_idle(); }

  // Also empty when there is no private temporary folder.
  std::vector<fs::path> temp_speech_files() const {
    std::vector<fs::path> found;
    if (auto dir = folders::private_temp())
      for (const auto& entry : fs::directory_iterator(*dir))
        if (entry.path().filename().string().starts_with("tallowmark-tts-")) found.push_back(entry.path());
    return found;
  }

  // Declared first and so destroyed last, after the worker and the app.
  wm::testing::TempEnv env_;
  std::shared_ptr<keyring::MemoryCredentialStore> store_ = std::make_shared<keyring::MemoryCredentialStore>();
  std::unique_ptr<WorkerSlot> worker_;
  CommandTable table_;
  shell::mock::MockApp app_;
};

TEST_F(SpeechCommandsTest, TheKeyIsStoredUnchangedReplacedAndDeleted) {
  EXPECT_EQ(app_.call("tts_get_elevenlabs_key_keychain").value, nullptr);
  // Deleting a key that was not stored counts as success.
  EXPECT_TRUE(app_.call("tts_delete_elevenlabs_key_keychain").ok);
  EXPECT_TRUE(app_.call("tts_set_elevenlabs_key_keychain", {{"key", "sk_first"}}).ok);
  // The spaces and the line break must come back as they went in; nothing is trimmed.
  EXPECT_TRUE(app_.call("tts_set_elevenlabs_key_keychain", {{"key", "  sk_second \n"}}).ok);
  EXPECT_EQ(app_.call("tts_get_elevenlabs_key_keychain").value, "  sk_second \n");
  // Reads the store directly, so a change made on writing and undone on reading would show.
  EXPECT_EQ(store_->read(kKeyService, kKeyUser).value, "  sk_second \n");
  EXPECT_TRUE(app_.call("tts_delete_elevenlabs_key_keychain").ok);
  EXPECT_EQ(app_.call("tts_get_elevenlabs_key_keychain").value, nullptr);
  EXPECT_EQ(app_.call("tts_set_elevenlabs_key_keychain").error,
            "invalid args `key` for command `tts_set_elevenlabs_key_keychain`: command "
            "tts_set_elevenlabs_key_keychain "
            "missing required key key");
}

TEST_F(SpeechCommandsTest, AStoreThatFailsAnswersItsTextAndKeepsTheKey) {
  ASSERT_TRUE(app_.call("tts_set_elevenlabs_key_keychain", {{"key", "sk_kept"}}).ok);
  store_->fail_with("The keyring is locked");
  EXPECT_EQ(app_.call("tts_get_elevenlabs_key_keychain").error, "The keyring is locked");
  EXPECT_EQ(app_.call("tts_set_elevenlabs_key_keychain", {{"key", "sk_new"}}).error, "The keyring is locked");
  EXPECT_EQ(app_.call("tts_delete_elevenlabs_key_keychain").error, "The keyring is locked");
  // An empty error text ends the failure, and the read below shows that neither the failed set nor
  // the failed delete touched the key.
  store_->fail_with({});
  EXPECT_EQ(app_.call("tts_get_elevenlabs_key_keychain").value, "sk_kept");
}

TEST_F(SpeechCommandsTest, WarmingStartsTheWorkerAndAnswersNullEvenWhenItCannot) {
  EXPECT_EQ(app_.call("tts_sapi_warm").value, nullptr);
  EXPECT_TRUE(worker_->worker_pid().has_value());

  WorkerOptions missing;
  missing.program = env_.root() / "no-worker-here";
  // Replaces the slot the service returns, so the next call meets a program that does not exist.
  worker_ = std::make_unique<WorkerSlot>(missing);
  const auto answer = app_.call("tts_sapi_warm");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, nullptr);
  // Warming hid the start failure; speaking reports it.
  EXPECT_EQ(app_.call("tts_speak_sapi", {{"text", "Hello"}}).error,
            std::string(kStartFailed) + "No such file or directory");
}

TEST_F(SpeechCommandsTest, AFailedOrLateRenderLeavesNoTemporaryFile) {
  const uint64_t before = PLAYBACK.load();
  EXPECT_EQ(app_.call("tts_speak_sapi", {{"text", "say:ERR the disk is full"}}).error, "the disk is full");
  EXPECT_EQ(app_.call("tts_speak_sapi", {{"text", "hang"}}).error, kWorkerTimedOut);
  // Both failed renders took a generation: from 7 the counter goes to 9.
  EXPECT_EQ(PLAYBACK.load(), before + 2);
  EXPECT_TRUE(temp_speech_files().empty());
  // The timeout discarded the worker, so the slot is empty.
  EXPECT_EQ(worker_->worker_pid(), std::nullopt);
}

// The path goes to the worker as one UTF-8 field of a one-line request.
TEST_F(SpeechCommandsTest, ATemporaryFolderWhosePathTheRequestCannotCarryIsRefused) {
  // A tab would split the field, a line break would end the request early, and the byte ff cannot
  // occur in UTF-8.
  for (const char* name : {"run\tthere", "run\nthere", "run\xff"}) {
    const fs::path runtime = env_.root() / name;
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(app_.call("tts_speak_sapi", {{"text", "Hello"}}).error, kUnusableTempPath) << name;
    // The fixture starts with an empty slot, so no pid means the path was refused without leaving
    // a worker running.
    EXPECT_EQ(worker_->worker_pid(), std::nullopt);
    fs::remove_all(runtime);
  }
}

// Nothing is playing here, and the stop still advances the counter by one.
TEST_F(SpeechCommandsTest, AStopAnswersNullAndTakesTheNextGeneration) {
  const uint64_t before = PLAYBACK.load();
  EXPECT_EQ(app_.call("tts_stop").value, nullptr);
  EXPECT_EQ(PLAYBACK.load(), before + 1);
}

}  // namespace
}  // namespace wm::speech
