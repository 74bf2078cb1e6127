/*
 * Registers voice-listening and offline-speech commands that do no audio work: each answers with a
 * fixed value or a fixed failure text. Some handlers first check through a shared helper that the
 * app holds the state they name, and several read their arguments only to discard the values.
 */
#include "speech/speech_stubs.h"

#include "core/crash_log.h"

namespace wm {

namespace {
// The type alone drives the lookup; name only fills the message, as in "state VoiceState is not
// managed", so callers must keep the two matching.
template <class State>
void require_state(CommandContext& c, const char* name) {
  if (!c.app.states().get<State>()) fault(std::string("state ") + name + " is not managed");
}
}  // namespace

void register_speech_stub_commands(CommandTable& table) {
  table.add("voice_supported", Runs::MainThread, [](CommandContext&) { return Answer::success(false); });
  table.add("voice_list_phrases", Runs::MainThread,
            [](CommandContext&) { return Answer::success(json::array()); });
  // A failure rather than an empty list, unlike the phrases above.
  table.add("voice_list_input_devices", Runs::MainThread,
            [](CommandContext&) { return Answer::failure(kVoiceCommandsUnavailable); });
  table.add("voice_is_listening", Runs::MainThread, [](CommandContext& c) {
    require_state<VoiceState>(c, "VoiceState");
    return Answer::success(false);
  });
  table.add("voice_start_listening", Runs::Task, [](CommandContext& c) {
    require_state<VoiceState>(c, "VoiceState");
    (void)c.args.opt_text("deviceName");
    (void)c.args.opt_f32("keywordsThreshold");
    return Answer::failure(kVoiceCommandsUnavailable);
  });
  // Succeeds because starting always fails, which leaves nothing to stop.
  table.add("voice_stop_listening", Runs::MainThread, [](CommandContext& c) {
    require_state<VoiceState>(c, "VoiceState");
    return Answer::success();
  });
  table.add("tts_offline_voices", Runs::MainThread,
            [](CommandContext&) { return Answer::success(json::array()); });
  table.add("tts_offline_download", Runs::Task, [](CommandContext& c) {
    (void)c.args.text("id");
    return Answer::failure(kOfflineVoicesUnavailable);
  });
  table.add("tts_offline_remove", Runs::MainThread, [](CommandContext& c) {
    (void)c.args.text("id");
    // Checked after the id is read, the reverse of voice_start_listening's order.
    require_state<TtsOfflineState>(c, "TtsOfflineState");
    return Answer::failure(kOfflineVoicesUnavailable);
  });
  table.add("tts_offline_speak", Runs::Task, [](CommandContext& c) {
    (void)c.args.text("text");
    (void)c.args.text("voiceId");
    (void)c.args.opt_i32("speaker");
    (void)c.args.opt_f32("speed");
    (void)c.args.opt_text("deviceName");
    return Answer::failure(kOfflineVoicesUnavailable);
  });
}

}  // namespace wm
