/*
 * Plays generated tones on the system's audio output and checks that playback lasts until the
 * decoder is empty or the poll callback answers false. Tones come either from tone, which writes a
 * WAV file by hand, or from encode_tone, which has libsndfile compress one into memory through the
 * callbacks over Encoded. Either way the bytes are opened with AudioDecoder and handed to
 * play_audio. A one-frame read on the same decoder afterwards tells whether anything was left. The
 * listing test needs output devices with "Casse" and "Cuffie" in their names.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "speech/audio_decoder.h"
#include "speech/audio_output.h"

namespace {

using wm::speech::AudioDecoder;

// Writes the lowest byte first whatever the host's byte order: 0x0102 in two bytes becomes 02 01.
// The count must not exceed 4, as shifting a 32-bit value by 32 or more is undefined.
void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A tone of the given length as a 16-bit PCM WAV file, opened with the program's own decoder.
std::unique_ptr<AudioDecoder> tone(uint32_t rate, uint32_t channels, double seconds) {
  const auto frames = static_cast<uint32_t>(rate * seconds);
  // Two bytes a sample: 0.3 s of stereo at 48,000 Hz is 14,400 frames and 57,600 bytes.
  const uint32_t data_size = frames * channels * 2;
  std::vector<uint8_t> bytes;
  for (char c : std::string("RIFF")) bytes.push_back(static_cast<uint8_t>(c));
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8
  // of the data chunk's header make 36, then the samples.
  put_le(bytes, 36 + data_size, 4);
  for (char c : std::string("WAVEfmt ")) bytes.push_back(static_cast<uint8_t>(c));
  // Length of the format fields below: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
  put_le(bytes, 16, 4);
  put_le(bytes, 1, 2);  // PCM
  put_le(bytes, channels, 2);
  put_le(bytes, rate, 4);
  // Bytes per second, then bytes per frame: 192,000 and 4 for stereo at 48,000 Hz. Both must agree
  // with the rate, the channels and the 16-bit sample size.
  put_le(bytes, rate * channels * 2, 4);
  put_le(bytes, channels * 2, 2);
  put_le(bytes, 16, 2);
  for (char c : std::string("data")) bytes.push_back(static_cast<uint8_t>(c));
  put_le(bytes, data_size, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // The peak of 6000 stays well inside the 16-bit range. Each channel gets the same sample, and
    // the cast to unsigned keeps the bit pattern of negative ones.
    const auto v = static_cast<int16_t>(6000 * std::sin(2 * 3.14159265 * 440.0 * i / rate));
    for (uint32_t c = 0; c < channels; ++c) put_le(bytes, static_cast<uint16_t>(v), 2);
  }
  std::string error;
  auto out = AudioDecoder::open(std::move(bytes), error);
  EXPECT_TRUE(out) << error;
  // EXPECT_TRUE does not leave the function, so this guard keeps a failed open from being
  // dereferenced.
  if (out) {
    EXPECT_EQ(out->rate(), static_cast<int>(rate));
    EXPECT_EQ(out->channels(), static_cast<int>(channels));
    EXPECT_EQ(out->frames(), static_cast<int64_t>(frames));
  }
  return out;
}

// A tone encoded by libsndfile in one of its compressed formats, in memory.
struct Encoded {
  std::vector<uint8_t> bytes;
  // One position shared by reading, writing and seeking, as in an ordinary file.
  sf_count_t at = 0;
};

// In this and the next callbacks, user is the Encoded pointer that was given to sf_open_virtual.
sf_count_t encoded_length(void* user) {
  return static_cast<sf_count_t>(static_cast<Encoded*>(user)->bytes.size());
}
// A target before the start is pulled up to 0. One past the end is allowed; a later write there
// fills the gap with zeros through resize.
sf_count_t encoded_seek(sf_count_t offset, int whence, void* user) {
  auto& e = *static_cast<Encoded*>(user);
  const sf_count_t base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? e.at
                                               : static_cast<sf_count_t>(e.bytes.size());
  e.at = std::max<sf_count_t>(0, base + offset);
  return e.at;
}
sf_count_t encoded_read(void* ptr, sf_count_t count, void* user) {
  auto& e = *static_cast<Encoded*>(user);
  // With 10 bytes held and the position at 8, a request for 5 gives 2. From position 12 the
  // difference is negative and is clamped to 0, which reads as end of file.
  const auto n = std::clamp<sf_count_t>(static_cast<sf_count_t>(e.bytes.size()) - e.at, 0, count);
  if (n > 0) std::memcpy(ptr, e.bytes.data() + e.at, static_cast<size_t>(n));
  e.at += n;
  return n;
}
sf_count_t encoded_write(const void* ptr, sf_count_t count, void* user) {
  auto& e = *static_cast<Encoded*>(user);
  // The buffer grows only if the write ends beyond it. Writing 4 bytes at position 4 of 100
  // overwrites in place and leaves the size at 100, so an encoder can go back and fill in its
  // header.
  const auto end = static_cast<size_t>(e.at + count);
  if (e.bytes.size() < end) e.bytes.resize(end);
  std::memcpy(e.bytes.data() + e.at, ptr, static_cast<size_t>(count));
  e.at += count;
  return count;
}
sf_count_t encoded_tell(void* user) { return static_cast<Encoded*>(user)->at; }

std::vector<uint8_t> encode_tone(int format, int rate, int channels, double seconds) {
  // The initialisers are positional and must keep the order length, seek, read, write, tell. This
  // and out have to live until sf_close, which may still call back.
  SF_VIRTUAL_IO io{encoded_length, encoded_seek, encoded_read, encoded_write, encoded_tell};
  Encoded out;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &out);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return {};
  // The frame count is cut to a whole number before it is multiplied by the channels, so no
  // partial frame arises: 0.5 s at 44,100 Hz gives 22,050 frames and 44,100 floats.
  std::vector<float> frames(static_cast<size_t>(seconds * rate) * static_cast<size_t>(channels));
  // Samples are interleaved; dividing the index by the channel count gives both samples of a
  // stereo frame the same moment of the tone.
  for (size_t i = 0; i < frames.size(); ++i)
    frames[i] = 0.4f * static_cast<float>(
                           std::sin(2 * 3.14159265 * 440.0 * static_cast<double>(i / channels) / rate));
  // This call counts frames, not floats, hence the division.
  sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size()) / channels);
  // Closing flushes what the encoder still holds, so the bytes are complete only after it.
  sf_close(file);
  return std::move(out.bytes);
}

TEST(Wasapi, TextIsNoAudio) {
  const std::string text = "Non sono un suono.\n";
  std::string error;
  EXPECT_EQ(AudioDecoder::open(std::vector<uint8_t>(text.begin(), text.end()), error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(Wasapi, ListsTheRenderDevicesByName) {
  const auto list = wm::speech::list_output_devices();
  ASSERT_FALSE(list.error) << *list.error;
  // Each flag is gathered over the whole list, so the order of the devices and any extra ones do
  // not matter.
  bool casse = false, cuffie = false;
  for (const auto& name : list.names) {
    casse |= name.find("Casse") != std::string::npos;
    cuffie |= name.find("Cuffie") != std::string::npos;
  }
  EXPECT_TRUE(casse && cuffie) << "devices: " << ::testing::PrintToString(list.names);
}

TEST(Wasapi, PlaysToTheEndOnANamedOrUnknownDevice) {
  const auto list = wm::speech::list_output_devices();
  ASSERT_FALSE(list.names.empty());
  struct Case {
    std::optional<std::string> device;
    uint32_t rate, channels;
  };
  // A mono tone at 22,050 Hz on a named device; stereo at 48,000 Hz on the default one, also
  // when the name matches nothing (letter case included).
  const std::string upper = [&] {
    std::string s = list.names.back();
    // The cast to unsigned char is required: toupper is undefined for negative values, which UTF-8
    // bytes become where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  for (const Case& c :
       {Case{list.names.back(), 22050, 1}, Case{std::nullopt, 48000, 2}, Case{upper, 48000, 2}}) {
    // Playing uses the decoder up, so each case needs a new one.
    auto audio = tone(c.rate, c.channels, 0.3);
    // The callback raises the count before comparing, so it answers true each time and never asks
    // for a stop.
    int polls = 0;
    EXPECT_EQ(wm::speech::play_audio(*audio, c.device, [&] { return ++polls > 0; }), std::nullopt);
    // Played through to the end: every frame was taken from the decoder.
    std::vector<float> rest(16);
    EXPECT_EQ(audio->read(rest.data(), 1), 0u);
    EXPECT_GT(polls, 1);
  }
}

TEST(Wasapi, PlaysCompressedFormatsToTheEnd) {
  struct Row {
    const char* name;
    int format;
    int rate;  // Opus encodes at 48,000 Hz and below only
  };
  // MP3 is what the cloud voice answers in.
  for (const Row row : {Row{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100},
                        Row{"ogg vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
                        Row{"ogg opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000},
                        Row{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100}}) {
    // Bytes are encoded afresh for each row because the decoder takes them over.
    auto bytes = encode_tone(row.format, row.rate, 2, 0.5);
    ASSERT_FALSE(bytes.empty()) << row.name;
    std::string error;
    auto audio = AudioDecoder::open(std::move(bytes), error);
    ASSERT_TRUE(audio) << row.name << ": " << error;
    EXPECT_EQ(audio->rate(), row.rate) << row.name;
    EXPECT_EQ(audio->channels(), 2) << row.name;
    int polls = 0;
    EXPECT_EQ(wm::speech::play_audio(*audio, std::nullopt, [&] { return ++polls > 0; }), std::nullopt)
        << row.name;
    std::vector<float> rest(16);
    EXPECT_EQ(audio->read(rest.data(), 1), 0u) << row.name << " was played to its end";
    EXPECT_GT(polls, 1) << row.name;
  }
}

TEST(Wasapi, StopsAtTheFirstPollThatFails) {
  // Thirty seconds is far more than five polls should use up, so frames must remain afterwards.
  auto audio = tone(48000, 2, 30.0);
  int polls = 0;
  // The callback answers true for counts 1 to 4 and false at 5. Stopping this way is no error, so
  // the result is still empty.
  EXPECT_EQ(wm::speech::play_audio(*audio, std::nullopt, [&] { return ++polls < 5; }), std::nullopt);
  EXPECT_EQ(polls, 5) << "asked no more once it failed";
  std::vector<float> rest(2);
  EXPECT_EQ(audio->read(rest.data(), 1), 1u) << "the rest of the tone was never played";
}

}  // namespace
