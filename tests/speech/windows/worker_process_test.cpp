#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/folders.h"
#include "core/paths.h"
#include "core/windows/wide.h"
#include "speech/audio_decoder.h"
#include "speech/playback.h"
#include "speech/worker.h"

namespace {

namespace fs = std::filesystem;

// Our stand-in sits where the system's PowerShell is, inside this test's own wine prefix;
// every start through the absolute path reaches it.
class SystemVoice : public ::testing::Test {
 protected:
  // A fatal assertion here makes GoogleTest skip the test body, so nothing is rendered if the
  // worker's program is not at the expected path.
  void SetUp() override {
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const fs::path expected = fs::path(system) / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
    const fs::path target = wm::speech::default_worker_program();
    // File names on Windows compare without regard to case.
    ASSERT_EQ(CompareStringOrdinal(target.c_str(), -1, expected.c_str(), -1, TRUE), CSTR_EQUAL) << target;
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(wm::win::widen(WICKMERE_FAKE_POWERSHELL)), target,
                  fs::copy_options::overwrite_existing);
    // The process id keeps parallel runs apart, and the Cyrillic name sends each path in these
    // tests through the wide-character conversions.
    folder_ = fs::temp_directory_path() / (L"Документы-voice-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    record_ = folder_ / L"record.txt";
    // Must be set before a worker starts, since a child gets its copy of the environment when it
    // is created.
    SetEnvironmentVariableW(L"WICKMERE_FAKE_POWERSHELL_RECORD", record_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"WICKMERE_FAKE_POWERSHELL_RECORD", nullptr);
    std::error_code ec;
    // With the error code, a file that is still held open does not turn cleanup into an exception.
    fs::remove_all(folder_, ec);
  }

  // What the stand-ins recorded: per start, its arguments, then its request lines.
  std::vector<nlohmann::json> recorded() {
    // A start adds a JSON array and a request adds a JSON string, so the type of an entry tells
    // them apart. Without a record file the list is empty.
    std::vector<nlohmann::json> out;
    std::ifstream in(record_, std::ios::binary);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }

  std::string wav(const wchar_t* name) { return wm::path_to_utf8(folder_ / name); }

  fs::path folder_;
  fs::path record_;
};

TEST_F(SystemVoice, ScriptAndRequestsReachPowerShellUnchanged) {
  wm::speech::WorkerSlot slot;
  // Tab and line ends delimit requests, so each such character in the text must become one space.
  // The CR LF pair therefore shows up below as two spaces.
  ASSERT_EQ(slot.render(wav(L"один.wav"), "Ciao,\tesule\r\ndi Wraeclast"), std::nullopt);
  const auto pid = slot.worker_pid();
  ASSERT_EQ(slot.render(wav(L"два.wav"), "ancora"), std::nullopt);
  EXPECT_EQ(slot.worker_pid(), pid) << "a running worker is reused";
  EXPECT_TRUE(fs::exists(folder_ / L"один.wav"));

  const auto lines = recorded();
  // One start and two requests make three lines; a second start would have added another line of
  // arguments.
  ASSERT_EQ(lines.size(), 3u);
  const nlohmann::json expected = {"-NoProfile", "-NonInteractive", "-Command",
                                   std::string(wm::speech::kPowerShellWorkerScript)};
  EXPECT_EQ(lines[0], expected);
  EXPECT_EQ(lines[1], wav(L"один.wav") + "\tCiao, esule  di Wraeclast");
  EXPECT_EQ(lines[2], wav(L"два.wav") + "\tancora");
}

TEST_F(SystemVoice, FailedRenderDiscardsTheWorkerAndAKilledOneIsReplaced) {
  wm::speech::WorkerSlot slot;
  // The message comes back without its "ERR " prefix and line end.
  EXPECT_EQ(slot.render(wav(L"a.wav"), "fail"), "the synthesizer refused");
  EXPECT_FALSE(slot.worker_pid());

  // Starts a worker without rendering, which gives the test a process to kill.
  ASSERT_EQ(slot.warm(), std::nullopt);
  const auto first = slot.worker_pid();
  ASSERT_TRUE(first);
  // SYNCHRONIZE is needed for the wait below, PROCESS_TERMINATE for the kill.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(*first));
  ASSERT_TRUE(process);
  TerminateProcess(process, 1);
  // TerminateProcess returns before the process is gone; waiting makes sure the next render meets
  // a dead worker.
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  EXPECT_EQ(slot.render(wav(L"b.wav"), "di nuovo"), std::nullopt);
  EXPECT_NE(slot.worker_pid(), first);
  EXPECT_EQ(recorded().back(), wav(L"b.wav") + "\tdi nuovo");
}

TEST_F(SystemVoice, MissingProgramIsAStartFailure) {
  wm::speech::WorkerOptions options;
  options.program = folder_ / L"nowhere" / L"powershell.exe";
  wm::speech::WorkerSlot slot(options);
  const auto error = slot.render(wav(L"a.wav"), "testo");
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->starts_with(wm::speech::kStartFailed)) << *error;
  // Something must follow the fixed prefix, so that the cause of the failure is told too.
  EXPECT_GT(error->size(), std::string(wm::speech::kStartFailed).size());
  EXPECT_EQ(slot.warm(), error);
}

TEST_F(SystemVoice, TheSpeechFileGoesThroughATemporaryFolderOutsideTheAnsiCodePage) {
  wchar_t saved[MAX_PATH] = {};
  // Remembers whether TMP was set at all, because restoring it with a null pointer removes the
  // variable.
  const bool had = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH) > 0;
  const fs::path temp = folder_ / L"Временные";
  fs::create_directories(temp);
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  // Asked for while TMP points to the Cyrillic folder, so the expected path is worked out under
  // the same setting as the call below.
  const auto folder = wm::folders::private_temp();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->parent_path(), temp);

  wm::speech::WorkerSlot slot;
  // The 7 returns as the end of the file name, "-7.wav".
  const auto error = wm::speech::speak_sapi_blocking(slot, "Ciao", std::nullopt, 7);
  SetEnvironmentVariableW(L"TMP", had ? saved : nullptr);
  // The host read back the very file the worker wrote: the decoder refused its four bytes.
  std::string refused;
  // The expected message is taken from the decoder itself, given the same four bytes, so its
  // wording is not repeated here.
  EXPECT_EQ(wm::speech::AudioDecoder::open({'R', 'I', 'F', 'F'}, refused), nullptr);
  EXPECT_EQ(error, refused);
  const fs::path file = *folder / (L"tallowmark-tts-" + std::to_wstring(GetCurrentProcessId()) + L"-7.wav");
  const auto lines = recorded();
  // One line of arguments and one request.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], wm::path_to_utf8(file) + "\tCiao");
  EXPECT_FALSE(fs::exists(file)) << "the speech file is gone";
}

}  // namespace
