#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "speech/audio_decoder.h"
#include "speech/audio_output.h"

namespace {

using wm::speech::AudioDecoder;

// A tone of the given length, in the test decoder's format.
std::unique_ptr<AudioDecoder> tone(uint32_t rate, uint32_t channels, double seconds) {
  std::vector<uint8_t> bytes(8);
  std::memcpy(bytes.data(), &rate, 4);
  std::memcpy(bytes.data() + 4, &channels, 4);
  const auto frames = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c) {
      const float v =
          static_cast<float>(0.2 * std::sin(2 * 3.14159265 * 440.0 * static_cast<double>(i) / rate));
      const auto* p = reinterpret_cast<const uint8_t*>(&v);
      bytes.insert(bytes.end(), p, p + 4);
    }
  std::string error;
  auto out = AudioDecoder::open(std::move(bytes), error);
  EXPECT_TRUE(out) << error;
  return out;
}

TEST(Wasapi, ListsTheRenderDevicesByName) {
  const auto list = wm::speech::list_output_devices();
  ASSERT_FALSE(list.error) << *list.error;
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
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  for (const Case& c :
       {Case{list.names.back(), 22050, 1}, Case{std::nullopt, 48000, 2}, Case{upper, 48000, 2}}) {
    auto audio = tone(c.rate, c.channels, 0.3);
    int polls = 0;
    EXPECT_EQ(wm::speech::play_audio(*audio, c.device, [&] { return ++polls > 0; }), std::nullopt);
    // Played through to the end: every frame was taken from the decoder.
    std::vector<float> rest(16);
    EXPECT_EQ(audio->read(rest.data(), 1), 0u);
    EXPECT_GT(polls, 1);
  }
}

TEST(Wasapi, StopsAtTheFirstPollThatFails) {
  auto audio = tone(48000, 2, 30.0);
  int polls = 0;
  EXPECT_EQ(wm::speech::play_audio(*audio, std::nullopt, [&] { return ++polls < 5; }), std::nullopt);
  EXPECT_EQ(polls, 5) << "asked no more once it failed";
  std::vector<float> rest(2);
  EXPECT_EQ(audio->read(rest.data(), 1), 1u) << "the rest of the tone was never played";
}

}  // namespace
