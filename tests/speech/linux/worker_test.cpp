// The voice worker's slot against a fake worker that misbehaves on request, and the program's
// own worker once for real.
#include "speech/worker.h"

#include <pthread.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/linux/child_spawn.h"
#include "speech/audio_decoder.h"
#include "test_env.h"

namespace wm::speech {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The state letter of a process from /proc/<pid>/stat, or 0 when it is gone.
char state_of(int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// Children of this process that have exited and were never waited for.
int zombie_children() {
  int zombies = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == ::getpid() &&
        state == 'Z')
      ++zombies;
  }
  return zombies;
}

// Waits, boundedly, until probe holds.
template <class Probe>
bool eventually(Probe probe) {
  for (int i = 0; i < 2000; ++i) {
    if (probe()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return probe();
}

WorkerOptions fake() {
  WorkerOptions options;
  options.program = WICKMERE_FAKE_VOICE_WORKER;
  // A short limit for "hang" alone, so that no other request depends on how fast this
  // machine is.
  options.reply_limit = [](std::string_view text) -> std::chrono::milliseconds {
    return text == "hang" ? 300ms : 15s;
  };
  return options;
}

class WorkerTest : public ::testing::Test {
 protected:
  // As in the program: a write to a worker that is gone is an error, not the end of us.
  static void SetUpTestSuite() { wm::ignore_sigpipe(); }
  fs::path wav(const char* name = "out.wav") const { return env_.root() / name; }
  wm::testing::TempEnv env_;
};

TEST_F(WorkerTest, CleansTheTextIntoOneLineWithOneTab) {
  WorkerSlot slot(fake());
  ASSERT_EQ(slot.render(wav().string(), "one\ttwo\rthree\nfour  "), std::nullopt);
  EXPECT_EQ(wm::testing::read_file(wav()), "one two three four  ");
  EXPECT_EQ(clean_text("\t\r\n"), "   ");
}

struct FailureRow {
  const char* name;
  const char* text;
  std::string error;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class WorkerFailureTest : public WorkerTest, public ::testing::WithParamInterface<FailureRow> {};

// Every failure after the start discards the worker: the slot is empty, the process is gone and
// waited for, and the next render starts a fresh worker that succeeds.
TEST_P(WorkerFailureTest, DiscardsTheWorker) {
  WorkerSlot slot(fake());
  ASSERT_EQ(slot.warm(), std::nullopt);
  const int64_t first = *slot.worker_pid();
  EXPECT_EQ(slot.render(wav().string(), GetParam().text), GetParam().error);
  EXPECT_EQ(slot.worker_pid(), std::nullopt);
  EXPECT_EQ(state_of(first), 0);
  EXPECT_EQ(zombie_children(), 0);
  ASSERT_EQ(slot.render(wav().string(), "again"), std::nullopt);
  EXPECT_NE(*slot.worker_pid(), first);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WorkerFailureTest,
    ::testing::Values(FailureRow{"ErrWithMessage", "say:ERR the folder is gone", "the folder is gone"},
                      // Trimmed to "ERR" before the prefix test.
                      FailureRow{"ErrWithoutMessage", "say:ERR ", "ERR"},
                      FailureRow{"OtherReply", "say:  Fine, thanks \r", "Fine, thanks"},
                      FailureRow{"EmptyReply", "say:", ""}, FailureRow{"NotUtf8", "bytes:ff", kReplyNotUtf8},
                      FailureRow{"OutputEnds", "exit", kWorkerExited},
                      FailureRow{"NoReplyInTime", "hang", kWorkerTimedOut}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkerTest, AnOkWithSpacesAroundIsSuccess) {
  WorkerSlot slot(fake());
  EXPECT_EQ(slot.render(wav().string(), "say:  OK \r"), std::nullopt);
  EXPECT_TRUE(slot.worker_pid().has_value());
}

TEST_F(WorkerTest, AWriteToAWorkerThatClosedItsInputFailsAndTheHostLivesOn) {
  WorkerSlot slot(fake());
  ASSERT_EQ(slot.render(wav().string(), "closein"), std::nullopt);
  const int64_t first = *slot.worker_pid();
  EXPECT_EQ(slot.render(wav().string(), "next"), std::string(std::strerror(EPIPE)));
  EXPECT_EQ(slot.worker_pid(), std::nullopt);
  EXPECT_EQ(state_of(first), 0);
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(WorkerTest, AWorkerThatExitsBeforeReadingFailsTheRenderOnly) {
  const fs::path exits = env_.root() / "voice-exits";
  fs::create_symlink(WICKMERE_FAKE_VOICE_WORKER, exits);
  WorkerOptions options = fake();
  options.program = exits;
  WorkerSlot slot(options);
  // Whether the write or the read notices first is the scheduler's choice.
  const auto error = slot.render(wav().string(), "hello");
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(*error == kWorkerExited || *error == std::strerror(EPIPE)) << *error;
  EXPECT_EQ(slot.worker_pid(), std::nullopt);
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(WorkerTest, AReplyWithoutLineBreakBeforeEndOfFileCountsAndTheExitedWorkerIsReplaced) {
  WorkerSlot slot(fake());
  ASSERT_EQ(slot.render(wav().string(), "nolf"), std::nullopt);
  const int64_t first = *slot.worker_pid();
  ASSERT_TRUE(eventually([&] { return state_of(first) == 'Z'; }));
  ASSERT_EQ(slot.render(wav().string(), "next"), std::nullopt);
  EXPECT_NE(*slot.worker_pid(), first);
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(WorkerTest, AStartThatFailsLeavesTheSlotAsItWas) {
  WorkerOptions options = fake();
  options.program = env_.root() / "no-such-worker";
  WorkerSlot slot(options);
  EXPECT_EQ(slot.render(wav().string(), "hello"), std::string(kStartFailed) + "No such file or directory");
  EXPECT_EQ(slot.warm(), std::string(kStartFailed) + "No such file or directory");
  EXPECT_EQ(slot.worker_pid(), std::nullopt);
}

TEST_F(WorkerTest, RendersReuseTheWorkerAndWarmLeavesItsLastUse) {
  WorkerSlot slot(fake());
  ASSERT_EQ(slot.render(wav().string(), "one"), std::nullopt);
  const int64_t pid = *slot.worker_pid();
  const auto used = *slot.last_use();
  EXPECT_EQ(slot.warm(), std::nullopt);
  EXPECT_EQ(slot.last_use(), used);
  ASSERT_EQ(slot.render(wav().string(), "two"), std::nullopt);
  EXPECT_EQ(slot.worker_pid(), pid);
  EXPECT_GE(*slot.last_use(), used);
}

TEST_F(WorkerTest, TheReaperEndsAnIdleWorkerAndTheNextRenderStartsAnother) {
  WorkerOptions options = fake();
  options.reaper_period = 20ms;
  options.idle_limit = 0s;
  WorkerSlot slot(options);
  ASSERT_EQ(slot.render(wav().string(), "one"), std::nullopt);
  const int64_t first = *slot.worker_pid();
  ASSERT_TRUE(eventually([&] { return !slot.worker_pid().has_value(); }));
  EXPECT_EQ(state_of(first), 0);
  ASSERT_EQ(slot.render(wav().string(), "two"), std::nullopt);
  EXPECT_NE(slot.worker_pid(), first);
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(WorkerTest, AWorkerKilledFromOutsideIsReplacedByTheNextRender) {
  WorkerSlot slot(fake());
  ASSERT_EQ(slot.warm(), std::nullopt);
  const int64_t first = *slot.worker_pid();
  ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGKILL), 0);
  ASSERT_TRUE(eventually([&] { return state_of(first) == 'Z'; }));
  ASSERT_EQ(slot.render(wav().string(), "after"), std::nullopt);
  EXPECT_NE(*slot.worker_pid(), first);
  EXPECT_EQ(wm::testing::read_file(wav()), "after");
  EXPECT_EQ(zombie_children(), 0);
}

// One mask or disposition line of /proc/<pid>/status ("SigBlk", "SigIgn").
std::string signal_line(int64_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(name + ":")) return line.substr(name.size() + 1);
  return "";
}

TEST_F(WorkerTest, TheWorkerStartsWithNoSignalBlockedOrIgnored) {
  // As on the host's threads: the quit signals blocked, SIGPIPE ignored.
  sigset_t quit, before;
  sigemptyset(&quit);
  sigaddset(&quit, SIGTERM);
  sigaddset(&quit, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &quit, &before);
  WorkerSlot slot(fake());
  const auto started = slot.warm();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_EQ(started, std::nullopt);
  const auto mask = [&](const char* name) {
    return std::stoull(signal_line(*slot.worker_pid(), name), nullptr, 16);
  };
  EXPECT_EQ(mask("SigBlk"), 0u);
  // The classic signals; 32 and 33 belong to the C library, which sets them up itself.
  for (int sig = 1; sig < 32; ++sig) EXPECT_EQ(mask("SigIgn") >> (sig - 1) & 1, 0u) << "signal " << sig;
}

TEST_F(WorkerTest, DestroyingTheSlotEndsItsWorker) {
  int64_t pid = 0;
  {
    WorkerSlot slot(fake());
    ASSERT_EQ(slot.warm(), std::nullopt);
    pid = *slot.worker_pid();
  }
  EXPECT_EQ(state_of(pid), 0);
  EXPECT_EQ(zombie_children(), 0);
}

TEST_F(WorkerTest, TheProgramsWorkerTurnsTextIntoSound) {
  WorkerOptions options;
  options.program = WICKMERE_VOICE_WORKER;
  WorkerSlot slot(options);
  // Markup and phoneme brackets are read as text, never obeyed.
  ASSERT_EQ(slot.render(wav().string(), "hello <break time=\"9s\"/> [[h@l'oU]]"), std::nullopt);
  const std::string bytes = wm::testing::read_file(wav());
  std::string error;
  auto audio = AudioDecoder::open(std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
  ASSERT_NE(audio, nullptr) << error;
  std::vector<float> frames(static_cast<size_t>(audio->frames()) * audio->channels());
  ASSERT_GT(frames.size(), 0u);
  ASSERT_EQ(audio->read(frames.data(), audio->frames()), static_cast<size_t>(audio->frames()));
  size_t loud = 0;
  for (float f : frames) loud += std::abs(f) > 0.05f;
  EXPECT_GT(loud, 1000u);
  // A path the worker cannot write fails with the system's message.
  EXPECT_EQ(slot.render((env_.root() / "missing" / "x.wav").string(), "hello"),
            std::string(std::strerror(ENOENT)));
}

}  // namespace
}  // namespace wm::speech
