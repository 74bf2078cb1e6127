/*
 * Runs the presence client against a fake desktop client on a Windows named pipe. The fake's
 * thread stores the frames it reads without a lock, so a test may look at them only through
 * finish(), which joins the thread first. That join needs the client to have connected and then
 * hung up, which is why the tests keep the client in an inner block and call finish() after it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "discord/discord_ipc.h"
#include "windows/pipe_frames.h"

namespace {

using namespace std::chrono_literals;
using wm::discord::json;

using wm::test::Frame;
using wm::test::read_frame;
using wm::test::write_frame;

// A desktop client on one numbered pipe: it records every frame it gets and, unless told to stay
// silent, answers the handshake with READY and each command with its echo.
class FakeDiscord {
 public:
  FakeDiscord(int number, bool silent) {
    const std::wstring name = L"\\\\.\\pipe\\discord-ipc-" + std::to_wstring(number);
    // Created before the thread starts, so the client finds the name as soon as the constructor
    // returns. The pipe allows a single instance; if creation fails, listening() answers false.
    pipe_ = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    thread_ = std::thread([this, silent] {
      // A client may connect between the creation of the pipe and this call. ConnectNamedPipe then
      // reports failure with ERROR_PIPE_CONNECTED, although the connection is good.
      if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
      Frame frame;
      while (read_frame(pipe_, frame)) {
        frames_.push_back(frame);
        // A silent fake goes on reading, so it still records frames and notices when the client
        // hangs up.
        if (silent) continue;
        if (frame.opcode == 0)
          write_frame(pipe_, 1, {{"cmd", "DISPATCH"}, {"evt", "READY"}, {"data", {{"v", 1}}}});
        else
          write_frame(pipe_, 1,
                      {{"cmd", "SET_ACTIVITY"}, {"nonce", frame.payload["nonce"]}, {"evt", nullptr}});
      }
    });
  }
  ~FakeDiscord() { finish(); }

  bool listening() const { return pipe_ != INVALID_HANDLE_VALUE; }
  // Waits for the client to hang up (the client is gone once the test drops it).
  const std::vector<Frame>& finish() {
    // Joining comes before closing, since the thread reads from the handle until the client
    // leaves. The two checks let the destructor call this again after a test has done so.
    if (thread_.joinable()) thread_.join();
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    pipe_ = INVALID_HANDLE_VALUE;
    return frames_;
  }

 private:
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::thread thread_;
  std::vector<Frame> frames_;
};

TEST(DiscordPipe, OneHandshakeThenEveryActivityOnTheSamePipe) {
  FakeDiscord discord(0, false);
  ASSERT_TRUE(discord.listening());
  {
    // The client hangs up at the end of this block, which ends the fake's read loop and lets
    // finish() return.
    wm::discord::PresenceClient client(wm::discord::system_connector(), 5s);
    for (const char* state : {"Nel Bosco", "Alla Rocca", "In città"}) {
      const auto outcome = client.send("1234", json{{"state", state}});
      // The text after the assertion is evaluated only when it fails, and by then the outcome
      // holds a string.
      ASSERT_TRUE(std::holds_alternative<std::monostate>(outcome)) << std::get<std::string>(outcome);
    }
    EXPECT_TRUE(client.connected());
  }
  const auto& frames = discord.finish();
  // One handshake and three activities; a second handshake would make the count larger.
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].opcode, 0u);
  EXPECT_EQ(frames[0].payload, (json{{"v", 1}, {"client_id", "1234"}}));
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(frames[i].opcode, 1u);
    EXPECT_EQ(frames[i].payload["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(frames[i].payload["args"]["pid"], static_cast<int64_t>(GetCurrentProcessId()));
  }
  // The accented letter shows that text beyond ASCII arrives unchanged.
  EXPECT_EQ(frames[3].payload["args"]["activity"]["state"], "In città");
}

TEST(DiscordPipe, ALaterNumberIsFoundWhenTheFirstAreMissing) {
  // Numbers 0 to 2 have no pipe from this test, so the client must try further numbers before it
  // gives up.
  FakeDiscord discord(3, false);
  {
    wm::discord::PresenceClient client(wm::discord::system_connector(), 5s);
    const auto outcome = client.send("1", json{{"state", "x"}});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(outcome));
  }
  EXPECT_EQ(discord.finish().size(), 2u);
}

TEST(DiscordPipe, NoClientRunningIsAnError) {
  wm::discord::PresenceClient client(wm::discord::system_connector(), 5s);
  const auto outcome = client.send("1", json{{"state", "x"}});
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  // The wording comes from elsewhere and is not fixed here; it only has to say something.
  EXPECT_FALSE(std::get<std::string>(outcome).empty());
  EXPECT_FALSE(client.connected());
}

TEST(DiscordPipe, ASilentClientEndsTheExchangeAtItsDeadline) {
  FakeDiscord discord(0, true);
  {
    wm::discord::PresenceClient client(wm::discord::system_connector(), 300ms);
    const auto outcome = client.send("1", json{{"state", "x"}});
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
    EXPECT_EQ(std::get<std::string>(outcome), "Discord did not answer in time");
    EXPECT_FALSE(client.connected());
  }
  // The activity is sent only after READY, so it never reaches the pipe.
  EXPECT_EQ(discord.finish().size(), 1u);  // the handshake, never answered
}

}  // namespace
