// The speech commands: the system voice, playback and output devices, the cloud voice and its
// key in the credential store.
#pragma once

#include <functional>
#include <memory>

#include "core/commands.h"
#include "keyring/credential_store.h"
#include "speech/cloud_voice.h"
#include "speech/worker.h"

namespace wm::speech {

// The voice-service key's entry in the credential store.
inline constexpr const char* kKeyService = "tallowmark-elevenlabs";
inline constexpr const char* kKeyUser = "api-key";

// What the commands work with; tests hand in their own.
struct SpeechServices {
  std::function<WorkerSlot&()> worker = WORKER;
  std::function<CloudVoiceEnv()> cloud = cloud_voice_env;
  // Opened anew by every key command.
  std::function<std::shared_ptr<keyring::CredentialStore>()> credential_store;
};

SpeechServices default_speech_services();

void register_speech_commands(CommandTable& table, SpeechServices services = default_speech_services());

}  // namespace wm::speech
