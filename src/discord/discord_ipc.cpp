/*
 * Sets or clears the user's Discord activity over the desktop client's local pipe. Messages are
 * frames: an opcode and a length, then that many bytes of JSON. PresenceClient connects and shakes
 * hands on the first send that has an activity, then keeps the pipe for later ones. A lock held
 * for the whole exchange keeps requests and replies paired, and a failed exchange drops the pipe
 * so that the next send starts afresh.
 */
#include "discord/discord_ipc.h"

#include <unistd.h>

#include <stdexcept>

namespace wm::discord {

namespace {

// Least significant byte first, whatever the machine's own order: 258 is written as 02 01 00 00.
void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t get_u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Replies are small, flat objects; a frame nested deeper than this is refused before the
// reader builds (and later tears down) a structure that deep.
constexpr int kMaxDepth = 64;

struct TooDeep : std::runtime_error {
  TooDeep() : std::runtime_error("Discord IPC frame nested too deeply") {}
};

// Looks for data.message first, then a top-level message, then falls back to a fixed text.
std::string error_message(const json& value) {
  if (value.is_object()) {
    if (auto d = value.find("data"); d != value.end() && d->is_object()) {
      if (auto m = d->find("message"); m != d->end() && m->is_string()) return m->get<std::string>();
    }
    if (auto m = value.find("message"); m != value.end() && m->is_string()) return m->get<std::string>();
  }
  return "Discord refused the request";
}

}  // namespace

bool write_frame(Pipe& pipe, uint32_t opcode, const json& value, Pipe::Deadline deadline,
                 std::string& error) {
  const std::string payload = value.dump();
  std::string buffer;
  buffer.reserve(8 + payload.size());
  put_u32(buffer, opcode);
  // The length leaves out the 8 header bytes: a 20-byte payload makes a 28-byte frame.
  put_u32(buffer, static_cast<uint32_t>(payload.size()));
  buffer += payload;
  return pipe.write_all(buffer, deadline, error);
}

std::variant<json, std::string> read_frame(Pipe& pipe, Pipe::Deadline deadline) {
  unsigned char header[8];
  std::string error;
  if (!pipe.read_exact(reinterpret_cast<char*>(header), sizeof header, deadline, error)) return error;
  const uint32_t opcode = get_u32(header);
  const uint32_t length = get_u32(header + 4);
  // Checked before the allocation, since the length comes from the other side. The payload stays
  // unread, so the pipe is out of step and must be dropped.
  if (length > kMaxFrame) return std::string("Discord IPC frame too large");
  std::string payload(length, '\0');
  if (length > 0 && !pipe.read_exact(payload.data(), length, deadline, error)) return error;
  json value;
  try {
    // Throwing from the callback stops the parser at once; the catch below turns it, like a syntax
    // error or an empty payload, into an error string.
    value = json::parse(payload, [](int depth, json::parse_event_t, json&) {
      if (depth > kMaxDepth) throw TooDeep();
      return true;
    });
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  const bool error_event = value.is_object() && value.contains("evt") && value["evt"].is_string() &&
                           value["evt"].get<std::string>() == "ERROR";
  if (opcode == kClose || error_event) return error_message(value);
  return value;
}

std::string nonce_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns > 0 ? std::to_string(ns) : "0";
}

PresenceClient::PresenceClient(Connector connector, std::chrono::milliseconds exchange_limit)
    : connector_(std::move(connector)), limit_(exchange_limit) {}

// Takes the same lock as send, so it may wait for an exchange in progress.
bool PresenceClient::connected() {
  std::lock_guard guard(lock_);
  return pipe_ != nullptr;
}

Outcome PresenceClient::send(const std::string& client_id, const std::optional<json>& activity) {
  std::lock_guard guard(lock_);
  // One deadline covers connecting, handshake and command; it is set after the lock is taken, so
  // waiting for another send does not use it up.
  const auto deadline = std::chrono::steady_clock::now() + limit_;
  std::string error;
  if (!pipe_) {
    if (!activity) return std::monostate{};  // nothing to clear
    auto pipe = connector_(deadline, error);
    if (!pipe) return error;
    if (!write_frame(*pipe, kHandshake, json{{"v", 1}, {"client_id", client_id}}, deadline, error))
      return error;
    auto greeting = read_frame(*pipe, deadline);
    if (auto* e = std::get_if<std::string>(&greeting)) return *e;
    // Kept only after a good greeting, so a failed handshake leaves the client unconnected.
    pipe_ = std::move(pipe);
  }
  const json command = {
      {"cmd", "SET_ACTIVITY"},
      {"args",
       {{"pid", static_cast<int64_t>(::getpid())}, {"activity", activity ? *activity : json(nullptr)}}},
      {"nonce", nonce_now()},
  };
  if (!write_frame(*pipe_, kFrame, command, deadline, error)) {
    pipe_.reset();
    return error;
  }
  auto reply = read_frame(*pipe_, deadline);
  if (auto* e = std::get_if<std::string>(&reply)) {
    // A late reply on this pipe could be taken for the answer to the next command. An ERROR event
    // ends up here too.
    pipe_.reset();
    return *e;
  }
  return std::monostate{};
}

PresenceClient& presence_client() {
  // Long enough for a busy desktop client to answer, short enough that a silent one does not
  // hold the pool thread and the lock for long.
  static PresenceClient client(system_connector(), std::chrono::seconds(5));
  return client;
}

}  // namespace wm::discord
