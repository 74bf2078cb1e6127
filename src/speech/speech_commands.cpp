#include "speech/speech_commands.h"

#include "keyring/platform_store.h"
#include "speech/audio_output.h"
#include "speech/playback.h"

namespace wm::speech {

namespace {

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// "[73,68,51]": the bytes as a JSON array of numbers, written out at once; megabytes of audio
// held as a json array would take 16 bytes per byte.
std::string byte_array_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ',';
    const unsigned v = static_cast<unsigned char>(bytes[i]);
    if (v >= 100) out += static_cast<char>('0' + v / 100);
    if (v >= 10) out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
  }
  out += ']';
  return out;
}

Answer outcome(const std::optional<std::string>& error) {
  return error ? Answer::failure(*error) : Answer::success();
}

}  // namespace

SpeechServices default_speech_services() {
  SpeechServices services;
  // The process's one store, which takes its calls one at a time; not ours to delete.
  services.credential_store = [] {
    return std::shared_ptr<keyring::CredentialStore>(&keyring::platform_credential_store(),
                                                     [](keyring::CredentialStore*) {});
  };
  return services;
}

void register_speech_commands(CommandTable& table, SpeechServices services) {
  auto shared = std::make_shared<SpeechServices>(std::move(services));

  // Starting the worker ahead of need: whatever happens, the answer is null; the first render
  // reports a start that fails.
  table.add("tts_sapi_warm", Runs::TaskAndPool, [shared](CommandContext&) {
    (void)shared->worker().warm();
    return Answer::success();
  });

  table.add("tts_speak_sapi", Runs::TaskAndPool, [shared](CommandContext& c) {
    const std::string text = c.args.text("text");
    const std::optional<std::string> device = c.args.opt_text("deviceName");
    // A blank text stops nothing that is playing.
    if (blank(text)) return Answer::success();
    const uint64_t generation = next_generation();
    return outcome(speak_sapi_blocking(shared->worker(), text, device, generation));
  });

  table.add("tts_play_audio", Runs::TaskAndPool, [](CommandContext& c) {
    std::vector<uint8_t> bytes = c.args.bytes("bytes");
    const std::optional<std::string> device = c.args.opt_text("deviceName");
    if (bytes.empty()) return Answer::success();
    const uint64_t generation = next_generation();
    return outcome(play_bytes_blocking(std::move(bytes), device, generation));
  });

  table.add("tts_stop", Runs::MainThread, [](CommandContext&) {
    (void)next_generation();
    return Answer::success();
  });

  table.add("tts_list_output_devices", Runs::MainThread, [](CommandContext&) {
    DeviceList devices = list_output_devices();
    if (devices.error) return Answer::failure(*devices.error);
    json names = json::array();
    for (auto& name : devices.names) names.push_back(std::move(name));
    return Answer::success(std::move(names));
  });

  table.add("tts_speak_elevenlabs", Runs::Task, [shared](CommandContext& c) {
    const std::string text = c.args.text("text");
    const std::string api_key = c.args.text("apiKey");
    const std::string voice_id = c.args.text("voiceId");
    shell::Result<std::string> audio = speak_elevenlabs(shared->cloud(), text, api_key, voice_id);
    if (!audio.ok()) return Answer::failure(std::move(audio.error));
    return Answer::success_text(byte_array_text(*audio.value));
  });

  table.add("tts_list_elevenlabs_voices", Runs::Task, [shared](CommandContext& c) {
    const std::string api_key = c.args.text("apiKey");
    shell::Result<json> voices = list_elevenlabs_voices(shared->cloud(), api_key);
    if (!voices.ok()) return Answer::failure(std::move(voices.error));
    return Answer::success(std::move(*voices.value));
  });

  // The key commands run on the main thread, one at a time; the store serialises its own
  // operations. A missing entry is no failure for reading or deleting.
  table.add("tts_get_elevenlabs_key_keychain", Runs::MainThread, [shared](CommandContext&) {
    const auto store = shared->credential_store();
    const keyring::Outcome got = store->read(kKeyService, kKeyUser);
    if (got.error) return Answer::failure(*got.error);
    return got.value ? Answer::success(*got.value) : Answer::success();
  });

  table.add("tts_set_elevenlabs_key_keychain", Runs::MainThread, [shared](CommandContext& c) {
    // Stored as given: neither trimmed nor checked.
    const std::string key = c.args.text("key");
    const auto store = shared->credential_store();
    const keyring::Outcome wrote = store->write(kKeyService, kKeyUser, key);
    return outcome(wrote.error);
  });

  table.add("tts_delete_elevenlabs_key_keychain", Runs::MainThread, [shared](CommandContext&) {
    const auto store = shared->credential_store();
    return outcome(store->remove(kKeyService, kKeyUser).error);
  });
}

}  // namespace wm::speech
