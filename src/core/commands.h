// The host's command table: every command name, where it runs, and its handler. Handlers decode
// their own arguments with Args, in the order the command declares them, so the first argument
// that fails is the one reported.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/ipc.h"

namespace wm {

using shell::Answer;
using shell::json;

// Where a command runs: synchronously on the main thread, as a task on the worker pool, or on
// the pool for blocking work (network, child processes, long file scans).
enum class Runs { MainThread, Task, TaskAndPool };

// Thrown by Args for an argument that fails to decode; the dispatcher answers its text, which
// is already the full "invalid args `{}` for command `{}`: {}" message.
struct ArgError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Typed access to one call's argument object. Every getter throws ArgError on failure.
class Args {
 public:
  Args(std::string command, const json& args, bool bytes_payload);

  std::string text(const char* key) const;
  std::optional<std::string> opt_text(const char* key) const;
  bool boolean(const char* key) const;
  std::optional<bool> opt_boolean(const char* key) const;
  uint64_t u64(const char* key) const;
  std::optional<uint64_t> opt_u64(const char* key) const;
  uint32_t u32(const char* key) const;
  std::optional<uint32_t> opt_u32(const char* key) const;
  int32_t i32(const char* key) const;
  std::optional<int32_t> opt_i32(const char* key) const;
  float f32(const char* key) const;
  std::optional<float> opt_f32(const char* key) const;
  double f64(const char* key) const;
  std::optional<double> opt_f64(const char* key) const;
  std::vector<uint8_t> bytes(const char* key) const;
  std::optional<std::map<std::string, std::string>> opt_text_map(const char* key) const;
  json any(const char* key) const;                     // required, any JSON value
  std::optional<json> opt_any(const char* key) const;  // absent or null -> none

  // The raw value under key (nullptr when absent or null), for kinds with their own decoder;
  // pair it with fail() to report a decoding problem in the standard form.
  const json* raw(const char* key, bool required) const;
  [[noreturn]] void fail(const char* key, const std::string& message) const;

  const std::string& command() const { return command_; }

 private:
  std::string command_;
  const json& args_;
  bool bytes_payload_;
};

// What a handler gets: the application, the calling window's label, and the arguments.
struct CommandContext {
  shell::App& app;
  const std::string& window_label;
  const Args& args;
};

using Handler = std::function<Answer(CommandContext&)>;

class CommandTable {
 public:
  void add(std::string name, Runs runs, Handler handler);  // a name twice is a programming fault
  struct Entry {
    Runs runs;
    Handler handler;
  };
  const Entry* find(std::string_view name) const;  // exact, byte-for-byte match
  std::vector<std::string> names() const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace wm
