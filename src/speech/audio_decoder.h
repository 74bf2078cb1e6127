// Audio files held in memory, decoded with libsndfile (WAV, MP3, Ogg Vorbis, FLAC and the other
// formats it reads), recognised by their content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wm::speech {

class AudioDecoder {
 public:
  // Reads the header; none on failure, with the decoder's message in error.
  static std::unique_ptr<AudioDecoder> open(std::vector<uint8_t> bytes, std::string& error);
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  int rate() const { return rate_; }
  int channels() const { return channels_; }
  int64_t frames() const { return frames_; }  // as the header says
  // Decodes up to max_frames interleaved float frames into out; 0 at the end.
  size_t read(float* out, size_t max_frames);

  struct Source {
    std::vector<uint8_t> bytes;
    int64_t offset = 0;
  };

 private:
  AudioDecoder() = default;
  std::unique_ptr<Source> source_;  // stays put: libsndfile keeps its address
  void* file_ = nullptr;            // SNDFILE*
  int rate_ = 0;
  int channels_ = 0;
  int64_t frames_ = 0;
};

}  // namespace wm::speech
