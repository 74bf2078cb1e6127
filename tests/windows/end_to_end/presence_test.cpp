// Rich presence as the page sets it: three activities and the clear reach a desktop client on
// the named pipe over one connection, after one handshake.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discord/discord_commands.h"
#include "end_to_end/end_to_end.h"
#include "pipe_frames.h"

namespace wm::end_to_end {
namespace {

using test::Frame;
using test::read_frame;
using test::write_frame;

// The desktop client on the first pipe: answers the handshake with READY and every command with
// its echo, and hangs up after `expected` frames (the program keeps its connection open).
class FakeDiscord {
 public:
  explicit FakeDiscord(size_t expected) {
    pipe_ = CreateNamedPipeW(L"\\\\.\\pipe\\discord-ipc-0", PIPE_ACCESS_DUPLEX,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) return;
    thread_ = std::thread([this, expected] {
      if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
      for (size_t i = 0; i < expected; ++i) {
        Frame frame;
        if (!read_frame(pipe_, frame)) return;
        if (frame.opcode == 0)
          write_frame(pipe_, 1, {{"cmd", "DISPATCH"}, {"evt", "READY"}, {"data", {{"v", 1}}}});
        else
          write_frame(pipe_, 1,
                      {{"cmd", "SET_ACTIVITY"}, {"nonce", frame.payload["nonce"]}, {"evt", nullptr}});
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(frame));
      }
      FlushFileBuffers(pipe_);
      DisconnectNamedPipe(pipe_);
    });
  }
  ~FakeDiscord() {
    if (thread_.joinable()) thread_.join();
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  }
  bool listening() const { return pipe_ != INVALID_HANDLE_VALUE; }
  std::vector<Frame> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Frame> frames_;
};

TEST(EndToEndPresence, OneHandshakeThenThreeActivitiesAndTheClearOnTheSamePipe) {
  FakeDiscord discord(5);
  ASSERT_TRUE(discord.listening()) << GetLastError();
  Scratch config(L"presence");
  Host host(config.path(), register_discord_commands);
  const auto set = [&](json activity) {
    return host.call("discord_presence_set", {{"clientId", "1234"}, {"activity", std::move(activity)}});
  };

  // Nothing to clear before anything was set: no connection is made for it.
  ASSERT_TRUE(set(nullptr).ok);
  const char* places[] = {"Nel Bosco di Ogham", "Alla Rocca", "In città"};
  for (const char* place : places) {
    const Answer answer = set({{"state", place}, {"details", "Atto 1"}});
    ASSERT_TRUE(answer.ok) << answer.error;
  }
  ASSERT_TRUE(set(nullptr).ok);
  ASSERT_TRUE(wait_until([&] { return discord.frames().size() == 5; }));
  const auto frames = discord.frames();
  EXPECT_EQ(frames[0].opcode, 0u);
  EXPECT_EQ(frames[0].payload, (json{{"v", 1}, {"client_id", "1234"}}));
  for (size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].opcode, 1u);
    EXPECT_EQ(frames[i].payload["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(frames[i].payload["args"]["pid"], static_cast<int64_t>(GetCurrentProcessId()));
    EXPECT_TRUE(frames[i].payload["nonce"].is_string());
    if (i < 4) {
      EXPECT_EQ(frames[i].payload["args"]["activity"]["state"], places[i - 1]);
    }
  }
  EXPECT_TRUE(frames[4].payload["args"]["activity"].is_null());
}

}  // namespace
}  // namespace wm::end_to_end
