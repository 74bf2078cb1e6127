/*
 * Lets libsndfile decode audio from a byte vector by giving it file-like callbacks over a Source.
 * The bytes and the read position live in that Source, which the decoder owns and whose address
 * libsndfile holds until the file is closed.
 */
#include "speech/audio_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace wm::speech {

namespace {

using Source = AudioDecoder::Source;

sf_count_t source_length(void* user) {
  return static_cast<sf_count_t>(static_cast<Source*>(user)->bytes.size());
}

sf_count_t source_seek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<Source*>(user);
  const int64_t size = static_cast<int64_t>(s->bytes.size());
  int64_t to = offset;
  if (whence == SEEK_CUR) to = s->offset + offset;
  if (whence == SEEK_END) to = size + offset;
  // Landing exactly on the end is allowed, anything past it is refused and leaves the position
  // alone. So the offset stays within 0..size, which source_read relies on.
  if (to < 0 || to > size) return -1;
  s->offset = to;
  return to;
}

sf_count_t source_read(void* out, sf_count_t count, void* user) {
  auto* s = static_cast<Source*>(user);
  // With 10 bytes, offset 8 and a request for 4, n is 2; at the end it is 0.
  const int64_t n = std::clamp<int64_t>(count, 0, static_cast<int64_t>(s->bytes.size()) - s->offset);
  if (n > 0) std::memcpy(out, s->bytes.data() + s->offset, static_cast<size_t>(n));
  s->offset += n;
  return n;
}

sf_count_t source_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t source_tell(void* user) { return static_cast<Source*>(user)->offset; }

SF_VIRTUAL_IO kSourceIo{source_length, source_seek, source_read, source_write, source_tell};

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::open(std::vector<uint8_t> bytes, std::string& error) {
  std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
  decoder->source_ = std::make_unique<Source>();
  decoder->source_->bytes = std::move(bytes);
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&kSourceIo, SFM_READ, &info, decoder->source_.get());
  if (file == nullptr) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  // Stored before the checks below, so that an early return still closes the file through the
  // destructor.
  decoder->file_ = file;
  decoder->rate_ = info.samplerate;
  decoder->channels_ = info.channels;
  decoder->frames_ = info.frames;
  if (info.samplerate <= 0 || info.channels <= 0) {
    error = "the audio has no sample rate or no channels";
    return nullptr;
  }
  return decoder;
}

AudioDecoder::~AudioDecoder() {
  if (file_ != nullptr) sf_close(static_cast<SNDFILE*>(file_));
}

size_t AudioDecoder::read(float* out, size_t max_frames) {
  // Counts are in frames, not samples: out needs room for max_frames * channels() floats, so 1024
  // stereo frames take 2048.
  const sf_count_t n = sf_readf_float(static_cast<SNDFILE*>(file_), out, static_cast<sf_count_t>(max_frames));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace wm::speech
