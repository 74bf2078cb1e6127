// Playback of speech and of audio bytes. `PLAYBACK` is the process-wide generation: every
// request that will sound, and every stop, takes the next value, and a playback sounds only
// while the counter still holds its own, so the newest request always wins.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "speech/worker.h"

namespace wm::speech {

inline std::atomic<uint64_t> PLAYBACK{0};

// The next generation, taken by a request that will sound or by a stop.
inline uint64_t next_generation() { return PLAYBACK.fetch_add(1, std::memory_order_seq_cst) + 1; }

inline constexpr const char* kNoTempFolder = "The system voice has no private temporary folder";
inline constexpr const char* kUnusableTempPath =
    "The temporary folder's path cannot be handed to the system voice";

// Renders text with the system voice into a temporary WAV file, reads it, deletes it and plays
// it. Blocks for as long as the sound plays.
std::optional<std::string> speak_sapi_blocking(WorkerSlot& worker, std::string_view text,
                                               const std::optional<std::string>& device, uint64_t generation);

// Decodes the audio file in bytes and plays it. Blocks for as long as the sound plays.
std::optional<std::string> play_bytes_blocking(std::vector<uint8_t> bytes,
                                               const std::optional<std::string>& device, uint64_t generation);

}  // namespace wm::speech
