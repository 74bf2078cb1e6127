// Rich presence through the Discord desktop client's local IPC endpoint.
//
// The client keeps one connection open between calls (the first call, or the first after a
// failure, pays for connecting and the handshake). Every exchange runs under one lock and has
// a deadline, so a peer that accepts and then stays silent cannot hold the lock or the calling
// thread for ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace wm::discord {

using json = nlohmann::ordered_json;

// The largest incoming payload accepted.
inline constexpr uint32_t kMaxFrame = 1'048'576;

enum Opcode : uint32_t { kHandshake = 0, kFrame = 1, kClose = 2 };

// A connected endpoint. Each call waits at most until the deadline; a failure answers false
// with the system's (or our own) text in `error`.
class Pipe {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  virtual ~Pipe() = default;
  virtual bool write_all(std::string_view bytes, Deadline deadline, std::string& error) = 0;
  virtual bool read_exact(char* out, size_t count, Deadline deadline, std::string& error) = 0;
};

// Opens the first endpoint that accepts, trying the ten numbered names in order; nullptr with
// the last attempt's error text when none does.
using Connector = std::function<std::unique_ptr<Pipe>(Pipe::Deadline deadline, std::string& error)>;

// The connector of this platform.
Connector system_connector();

using Outcome = std::variant<std::monostate, std::string>;  // success, or the error text

// Serialises value and writes the 8-byte header and the payload in one write.
bool write_frame(Pipe& pipe, uint32_t opcode, const json& value, Pipe::Deadline deadline, std::string& error);

// Reads one frame; an error frame (close opcode, or an "ERROR" event) answers its message.
std::variant<json, std::string> read_frame(Pipe& pipe, Pipe::Deadline deadline);

// The activity command's nonce: the current time in decimal nanoseconds since the epoch.
std::string nonce_now();

class PresenceClient {
 public:
  PresenceClient(Connector connector, std::chrono::milliseconds exchange_limit);

  // Sets (or, with no activity, clears) the activity. With no connection open, clearing does
  // nothing; any failed exchange drops the connection so the next call starts afresh.
  Outcome send(const std::string& client_id, const std::optional<json>& activity);

  bool connected();

 private:
  Connector connector_;
  std::chrono::milliseconds limit_;
  std::mutex lock_;
  std::unique_ptr<Pipe> pipe_;  // PIPE: filled by a handshake, emptied by any failure
};

// The process-wide client used by the command.
PresenceClient& presence_client();

}  // namespace wm::discord
