// wickmere-voice-worker: the system voice as a long-lived child of the host. It loads the
// synthesizer once, then renders one line after another into WAV files:
//
//   request  <path> TAB <text> LF   (UTF-8; only the first TAB splits, only LF ends a line)
//   reply    "OK" LF, or "ERR <message>" LF   (always exactly one line)
//
// The text is spoken as plain text: markup and phoneme brackets are read out, never obeyed.
// The worker ends when its input reaches end of file, that is when the host goes away.
#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<short> samples;

int collect(short* wave, int count, espeak_EVENT*) {
  if (wave != nullptr && count > 0) samples.insert(samples.end(), wave, wave + count);
  return 0;
}

// "it_IT.UTF-8" -> "it"; "pt_BR" -> "pt-br"; "C" and "POSIX" -> none.
std::string locale_language() {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string v(value);
    v = v.substr(0, v.find_first_of(".@"));
    if (v == "C" || v == "POSIX") return {};
    for (char& c : v) c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
  }
  return {};
}

// True when espeak-ng has a voice for the language (exactly, or its region-less form).
bool has_voice(const std::string& language) {
  const espeak_VOICE** voices = espeak_ListVoices(nullptr);
  for (size_t i = 0; voices != nullptr && voices[i] != nullptr; ++i) {
    // languages: a priority byte, a NUL-terminated name, repeated; an empty name ends it.
    for (const char* p = voices[i]->languages; p != nullptr && *p != '\0'; p += std::strlen(p + 1) + 2) {
      if (language == p + 1) return true;
    }
  }
  return false;
}

void choose_voice() {
  std::string language = locale_language();
  while (!language.empty()) {
    if (has_voice(language) && espeak_SetVoiceByName(language.c_str()) == EE_OK) return;
    const auto dash = language.rfind('-');
    language = dash == std::string::npos ? std::string() : language.substr(0, dash);
  }
  espeak_SetVoiceByName("en");
}

// Writes the collected samples as a 16-bit mono WAV file. The file is opened without following
// a link at its name, and made readable by this user only.
std::string write_wav(const std::string& path, int rate) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, /*close_desc=*/SF_TRUE);
  if (file == nullptr) {
    ::close(fd);
    return sf_strerror(nullptr);
  }
  const sf_count_t written = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  std::string error;
  if (written != static_cast<sf_count_t>(samples.size())) error = sf_strerror(file);
  if (sf_close(file) != 0 && error.empty()) error = "the WAV file could not be closed";
  return error;
}

// One request; the answer's text without its line break.
std::string handle(const std::string& line, int rate) {
  const auto tab = line.find('\t');
  if (tab == std::string::npos) return "ERR the request has no text";
  const std::string path = line.substr(0, tab);
  const std::string text = line.substr(tab + 1);
  samples.clear();
  const espeak_ERROR status =
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  if (status != EE_OK) return "ERR the synthesizer refused the text";
  if (std::string error = write_wav(path, rate); !error.empty()) {
    // The reply is one line whatever the library said.
    for (char& c : error)
      if (c == '\n' || c == '\r') c = ' ';
    return "ERR " + error;
  }
  return "OK";
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  espeak_SetSynthCallback(collect);
  if (rate > 0) choose_voice();
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string reply = rate > 0 ? handle(line, rate) : "ERR the synthesizer could not be loaded";
    std::cout << reply << '\n' << std::flush;
    if (!std::cout) return 1;
  }
  espeak_Terminate();
  return 0;
}
