// The decoder for the playback test, in place of the library's: the bytes are a rate and a
// channel count (32-bit each, little-endian) and then the samples as 32-bit floats.
#include <cstring>

#include "speech/audio_decoder.h"

namespace wm::speech {

std::unique_ptr<AudioDecoder> AudioDecoder::open(std::vector<uint8_t> bytes, std::string& error) {
  if (bytes.size() < 8) {
    error = "too short";
    return nullptr;
  }
  std::unique_ptr<AudioDecoder> out(new AudioDecoder());
  uint32_t rate = 0, channels = 0;
  std::memcpy(&rate, bytes.data(), 4);
  std::memcpy(&channels, bytes.data() + 4, 4);
  out->rate_ = static_cast<int>(rate);
  out->channels_ = static_cast<int>(channels);
  out->frames_ = static_cast<int64_t>((bytes.size() - 8) / 4 / channels);
  out->source_ = std::make_unique<Source>(Source{std::move(bytes), 8});
  return out;
}

AudioDecoder::~AudioDecoder() = default;

size_t AudioDecoder::read(float* out, size_t max_frames) {
  const size_t frame_bytes = 4 * static_cast<size_t>(channels_);
  const size_t left = (source_->bytes.size() - static_cast<size_t>(source_->offset)) / frame_bytes;
  const size_t take = std::min(left, max_frames);
  std::memcpy(out, source_->bytes.data() + source_->offset, take * frame_bytes);
  source_->offset += static_cast<int64_t>(take * frame_bytes);
  return take;
}

}  // namespace wm::speech
