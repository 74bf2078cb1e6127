// The cloud voice service: speech synthesis with the user's own key, and the key's voices.
// The key travels in the "xi-api-key" header of every call; it is never logged, kept or put
// into an error text, and no call follows a redirect (libcurl would resend the header to
// wherever it leads).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"
#include "shell/ipc.h"

namespace wm::speech {

struct CloudVoiceEnv {
  std::string base_url;  // scheme, host and an optional path, no trailing slash
  std::string user_agent;
  std::string ca_file;  // trusted instead of the system store (test servers)
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds list_timeout{30'000};
  std::chrono::milliseconds speak_timeout{120'000};
};

// The build's service address (a test build may point it at a loopback server).
CloudVoiceEnv cloud_voice_env();

inline constexpr const char* kNetworkError = "Network error contacting ElevenLabs: ";
inline constexpr const char* kInvalidKeyHeader =
    "Network error contacting ElevenLabs: invalid value for header xi-api-key";
inline constexpr const char* kInvalidVoiceId = "Invalid voice id";
inline constexpr const char* kNoVoicesList = "ElevenLabs response didn't include a voices list";
inline constexpr const char* kNoVoices = "ElevenLabs returned no voices for this account";
inline constexpr const char* kVoicesNotJson = "ElevenLabs answered with a voices list that is not JSON";
inline constexpr const char* kBodyBroken = "The answer from ElevenLabs broke off before its end";

// The audio file's bytes (empty for a blank text, with nothing sent), or the error text.
shell::Result<std::string> speak_elevenlabs(const CloudVoiceEnv& env, std::string_view text,
                                            std::string_view api_key, std::string_view voice_id);

// The account's voices as `ElevenLabsVoice` records, or the error text.
shell::Result<shell::json> list_elevenlabs_voices(const CloudVoiceEnv& env, std::string_view api_key);

// The voices of one answer body of the voices call, in the service's order; the error text when
// the body is not JSON, holds no "voices" array, or no usable voice.
shell::Result<shell::json> parse_voices(std::string_view body);

}  // namespace wm::speech
