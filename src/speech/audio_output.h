// The audio system's output devices and playback on one of them. Devices are named by the
// text the audio system shows the user for them, in its own order; two devices may share a
// name. The platform back end implements this (linux/: PulseAudio).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "speech/audio_decoder.h"

namespace wm::speech {

inline constexpr const char* kNoOutputDevice = "No audio output device found";

struct DeviceList {
  std::vector<std::string> names;
  std::optional<std::string> error;  // the audio system's message when it cannot list them
};

// Bounded: a server that does not answer fails the listing instead of holding the caller.
DeviceList list_output_devices();

// Plays the audio on the first device named exactly `device`, else on the default device,
// while still_current() holds; it is asked at least every 20 ms, and once it fails the sound
// stops at once. None on success, also when cut short; else the error text.
std::optional<std::string> play_audio(AudioDecoder& audio, const std::optional<std::string>& device,
                                      const std::function<bool()>& still_current);

}  // namespace wm::speech
