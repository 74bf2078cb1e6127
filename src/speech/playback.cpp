#include "speech/playback.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/folders.h"
#include "core/paths.h"
#include "speech/audio_decoder.h"
#include "speech/audio_output.h"
#include "text/utf8.h"

namespace wm::speech {

std::optional<std::string> speak_sapi_blocking(WorkerSlot& worker, std::string_view text,
                                               const std::optional<std::string>& device,
                                               uint64_t generation) {
  // The private folder, not a shared /tmp: there another user could plant a link at this
  // predictable name for the worker to write through.
  const auto folder = folders::private_temp();
  if (!folder) return std::string(kNoTempFolder);
  const std::filesystem::path path = *folder / ("tallowmark-tts-" + std::to_string(current_process_id()) +
                                                "-" + std::to_string(generation) + ".wav");
  // The path travels as one UTF-8 field of a one-line request: a path that is not UTF-8 would
  // make the worker write one file and us read another, and a TAB or LF would break the line.
  const std::string path_text = path_to_utf8(path);
  if (!text::is_valid_utf8(path_text) || path_text.find_first_of("\t\n") != std::string::npos)
    return std::string(kUnusableTempPath);

  std::optional<std::string> error = worker.render(path_text, text);
  std::vector<uint8_t> bytes;
  if (!error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = std::strerror(errno);
    } else {
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (in.bad()) error = std::strerror(errno);
    }
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (error) return error;
  return play_bytes_blocking(std::move(bytes), device, generation);
}

std::optional<std::string> play_bytes_blocking(std::vector<uint8_t> bytes,
                                               const std::optional<std::string>& device,
                                               uint64_t generation) {
  std::string error;
  std::unique_ptr<AudioDecoder> audio = AudioDecoder::open(std::move(bytes), error);
  if (!audio) return error;
  if (PLAYBACK.load() != generation) return std::nullopt;
  return play_audio(*audio, device, [generation] { return PLAYBACK.load() == generation; });
}

}  // namespace wm::speech
