/*
 * Runs the presence client against a fake desktop client that listens on a Unix socket in a fresh
 * temporary folder. The fake's constructor points the environment at that folder, so it has to
 * exist before the client first connects. Its thread reads frames, records them and sends back
 * whatever the test's script answers, while the test looks at the outcome of send() and at the
 * fake's counters. Scripts run on that thread, so what they share with the test body must be
 * atomic or left unchanged.
 */
#include "discord/discord_ipc.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wm::discord::json;

// Lays out a frame as two 32-bit numbers, opcode and payload length, lowest byte first, and then
// the payload: a length of 258 becomes the bytes 2, 1, 0, 0. The announced length is a separate
// argument so that a test can send one that does not match the payload.
std::string frame(uint32_t opcode, const std::string& payload, uint32_t announced) {
  std::string out;
  for (uint32_t v : {opcode, announced})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out + payload;
}
std::string frame(uint32_t opcode, const json& value) {
  const std::string p = value.dump();
  return frame(opcode, p, static_cast<uint32_t>(p.size()));
}

// What the fake client does with each frame it receives: the bytes to answer (possibly none),
// and whether to hang up afterwards.
struct Reply {
  std::string bytes;
  bool hang_up = false;
};
using Script = std::function<Reply(uint32_t opcode, const json& payload)>;

// A stand-in for the desktop client: a Unix socket in a private runtime folder, listening
// only under one numbered name.
class FakeDiscord {
 public:
  FakeDiscord(int number, Script script) : script_(std::move(script)) {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/wm-discord-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    // All four variables lead to the same folder, whichever of them the connector reads. They stay
    // set after the test, and the next fake overwrites them.
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) ::setenv(name, dir_.c_str(), 1);
    const std::string path = dir_ + "/discord-ipc-" + std::to_string(number);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copying one byte less than the array holds leaves the final zero of the cleared structure in
    // place.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // The socket listens before the constructor returns, so a client can connect at once and wait
    // in the queue until the thread accepts it.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0)
      ADD_FAILURE() << "cannot listen on " << path;
    // Starting the thread in the body, not in the initializer list, means that the members
    // declared after thread_ are already built when serve() uses them.
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeDiscord() {
    // The thread notices the flag within one 20 ms poll. It is joined before the socket closes, so
    // it never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(fd_);
    fs::remove_all(dir_);
  }
  int connections() const { return connections_; }
  int handshakes() const { return handshakes_; }
  // Answers a copy made under the lock, so the test can inspect it while the thread goes on adding
  // commands.
  std::vector<json> commands() {
    std::lock_guard g(mu_);
    return commands_;
  }

 private:
  // Waits in slices of 20 ms so that stop_ is noticed, and answers false only for that. A peer
  // that hung up counts as readable too; the recv that follows then reports the end.
  bool wait_readable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }
  // One recv may deliver only part of the bytes, so it repeats until n are there. Zero bytes
  // succeed at once, which covers an empty payload; a hang-up, an error or a stop answers false.
  bool read_exact(int fd, char* out, size_t n) {
    while (n > 0) {
      if (!wait_readable(fd)) return false;
      const ssize_t got = ::recv(fd, out, n, 0);
      if (got <= 0) return false;
      out += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }
  // Serves one connection at a time: a second client stays in the listen queue until the first
  // hangs up or the script ends it.
  void serve() {
    while (!stop_) {
      if (!wait_readable(fd_)) return;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++connections_;
      for (;;) {
        unsigned char h[8];
        if (!read_exact(c, reinterpret_cast<char*>(h), 8)) break;
        // Reverses the byte order that frame() writes. The top byte is cast first because shifting
        // a value of 128 or more by 24 bits does not fit a signed int.
        const uint32_t op = h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24;
        const uint32_t len = h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24;
        std::string payload(len, '\0');
        if (!read_exact(c, payload.data(), len)) break;
        const json value = json::parse(payload);
        // Counting and recording come before the answer, so a test whose send() has returned
        // already sees that command.
        if (op == 0) ++handshakes_;
        if (op == 1) {
          std::lock_guard g(mu_);
          commands_.push_back(value);
        }
        const Reply r = script_(op, value);
        // MSG_NOSIGNAL turns a write to a departed client into an error instead of a signal that
        // would end the test program. The result is dropped, since the next read notices the
        // hang-up.
        if (!r.bytes.empty()) (void)!::send(c, r.bytes.data(), r.bytes.size(), MSG_NOSIGNAL);
        if (r.hang_up) break;
      }
      ::close(c);
    }
  }

  Script script_;
  std::string dir_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0}, handshakes_{0};
  std::mutex mu_;
  std::vector<json> commands_;
};

// Opcode 0 is the handshake and gets READY; anything else gets a reply with a null event, which
// the client takes as success.
Reply answer_normally(uint32_t op, const json&) {
  if (op == 0) return {frame(1, json{{"cmd", "DISPATCH"}, {"evt", "READY"}})};
  return {frame(1, json{{"cmd", "SET_ACTIVITY"}, {"evt", nullptr}, {"data", json::object()}})};
}

wm::discord::PresenceClient client(std::chrono::milliseconds limit = 10s) {
  return wm::discord::PresenceClient(wm::discord::system_connector(), limit);
}

// Empty text stands for success, as an Outcome holds a string only when the call failed.
std::string error_of(const wm::discord::Outcome& o) {
  return std::holds_alternative<std::string>(o) ? std::get<std::string>(o) : "";
}

TEST(DiscordPresence, ClearingWithoutAConnectionConnectsNowhere) {
  FakeDiscord fake(1, answer_normally);
  auto c = client();
  EXPECT_EQ(error_of(c.send("123", std::nullopt)), "");
  EXPECT_EQ(fake.connections(), 0);
}

TEST(DiscordPresence, FindsTheNumberedEndpointAndHandshakesOnce) {
  // Nothing listens under number 0 in this folder, so the client has to go on to number 1.
  FakeDiscord fake(1, answer_normally);
  auto c = client();
  const json activity = {{"details", "Campaign · Act 3"}, {"timestamps", {{"start", 1700000000}}}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(error_of(c.send("1234567890123456789", activity)), "");
  EXPECT_EQ(fake.connections(), 1);
  EXPECT_EQ(fake.handshakes(), 1);
  const auto commands = fake.commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0]["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(commands[0]["args"]["pid"], static_cast<int64_t>(::getpid()));
  EXPECT_EQ(commands[0]["args"]["activity"], activity);
  const std::string nonce = commands[0]["nonce"];
  // Checked apart from the digits, because the search below also finds nothing wrong in an empty
  // string.
  EXPECT_FALSE(nonce.empty());
  EXPECT_EQ(nonce.find_first_not_of("0123456789"), std::string::npos);

  // Clearing on an open connection sends a null activity.
  EXPECT_EQ(error_of(c.send("1234567890123456789", std::nullopt)), "");
  EXPECT_TRUE(fake.commands().back()["args"]["activity"].is_null());
}

TEST(DiscordPresence, AnErrorEventAnswersItsMessageAndTheNextCallReconnects) {
  std::atomic<bool> refuse{true};
  FakeDiscord fake(0, [&](uint32_t op, const json& v) {
    // The opcode is tested first so that the handshake does not use up the single refusal;
    // exchange answers true just once.
    if (op == 1 && refuse.exchange(false))
      return Reply{frame(1, json{{"evt", "ERROR"}, {"data", {{"code", 4000}, {"message", "x"}}}})};
    return answer_normally(op, v);
  });
  auto c = client();
  EXPECT_EQ(error_of(c.send("1", json{{"details", "a"}})), "x");
  EXPECT_FALSE(c.connected());
  EXPECT_EQ(error_of(c.send("1", json{{"details", "a"}})), "");
  // One handshake before the error and one after it, since the error dropped the connection.
  EXPECT_EQ(fake.handshakes(), 2);
}

TEST(DiscordPresence, ErrorTextsOfRefusals) {
  struct Case {
    const char* what;
    // The complete bytes answered to the command, header included. The row that announces
    // 1,048,577 bytes sends no payload, so the refusal has to come from the header alone; waiting
    // for the rest would end in a timeout text instead.
    std::string reply;
    std::string error;
  } cases[] = {
      {"close frame with a message", frame(2, json{{"code", 1000}, {"message", "bye"}}), "bye"},
      {"error event without a message", frame(1, json{{"evt", "ERROR"}}), "Discord refused the request"},
      {"announced length one past the limit", frame(1, "", 1'048'577), "Discord IPC frame too large"},
      {"nested too deeply", frame(1, json::parse(std::string(100, '[') + std::string(100, ']'))),
       "Discord IPC frame nested too deeply"},
  };
  for (const auto& tc : cases) {
    FakeDiscord fake(0, [&](uint32_t op, const json& v) {
      if (op == 1) return Reply{tc.reply};
      return answer_normally(op, v);
    });
    auto c = client();
    EXPECT_EQ(error_of(c.send("1", json{{"details", "a"}})), tc.error) << tc.what;
    EXPECT_FALSE(c.connected()) << tc.what;
  }
}

TEST(DiscordPresence, ReadsAFrameOfExactlyTheLargestLength) {
  // A JSON text of exactly 1,048,576 bytes: a string of that length less its two quotes.
  const std::string big = "\"" + std::string(1'048'574, 'a') + "\"";
  FakeDiscord fake(0, [&](uint32_t op, const json& v) {
    if (op == 1) return Reply{frame(1, big, static_cast<uint32_t>(big.size()))};
    return answer_normally(op, v);
  });
  auto c = client();
  // The reply is a bare string rather than an object with an event, and it still counts as
  // success.
  EXPECT_EQ(error_of(c.send("1", json{{"details", "a"}})), "");
  EXPECT_TRUE(c.connected());
}

TEST(DiscordPresence, ASilentClientFailsTheCallInTimeAndFreesTheLock) {
  FakeDiscord fake(0, [](uint32_t op, const json& v) {
    if (op == 1) return Reply{};  // never answers the command
    return answer_normally(op, v);
  });
  auto c = client(300ms);
  // Two threads share one client. If the call that times out first kept the lock, the other would
  // never return and get() would hang. Either may go first, so both expect the same text.
  auto first = std::async(std::launch::async, [&] { return c.send("1", json{{"details", "a"}}); });
  auto second = std::async(std::launch::async, [&] { return c.send("1", json{{"details", "b"}}); });
  EXPECT_EQ(error_of(first.get()), "Discord did not answer in time");
  EXPECT_EQ(error_of(second.get()), "Discord did not answer in time");
  EXPECT_FALSE(c.connected());
}

TEST(DiscordPresence, AClientThatHangsUpMidFrameOnlyFailsTheCall) {
  FakeDiscord fake(0, [](uint32_t op, const json& v) {
    // Five bytes are the opcode and one byte of the length, so the connection ends inside the
    // header.
    if (op == 1) return Reply{frame(1, json{{"evt", nullptr}}).substr(0, 5), /*hang_up=*/true};
    return answer_normally(op, v);
  });
  auto c = client();
  EXPECT_EQ(error_of(c.send("1", json{{"details", "a"}})), "Discord closed the connection");
  // The next call writes to a fresh connection, not to the dead one.
  EXPECT_EQ(error_of(c.send("1", json{{"details", "a"}})), "Discord closed the connection");
  EXPECT_EQ(fake.handshakes(), 2);
}

TEST(DiscordPresence, NoClientRunningAnswersTheSystemsText) {
  char tmpl[] = "/tmp/wm-discord-none-XXXXXX";
  // The folder exists but holds no socket, so a connection attempt there fails with ENOENT.
  const std::string dir = ::mkdtemp(tmpl);
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) ::setenv(name, dir.c_str(), 1);
  auto c = client();
  const std::string error = error_of(c.send("1", json{{"details", "a"}}));
  fs::remove_all(dir);
  // /tmp itself is tried last; a real client there would make this pass vacuously, so only
  // check the text when nothing answered.
  if (!error.empty()) {
    // The expected text is asked of the system rather than spelled out, as its wording belongs to
    // the C library.
    EXPECT_EQ(error, std::system_category().message(ENOENT));
  }
}

}  // namespace
