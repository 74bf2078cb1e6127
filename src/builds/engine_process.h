// The calculation engine's child process, as the engine code sees it on every system: started
// with piped input and output, written to and read from line by line under a deadline, killed
// with everything it started, and waited for. linux/ holds this system's back end.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wm::builds {

using Clock = std::chrono::steady_clock;

// One read from the engine's output.
struct LineRead {
  enum class Kind { Line, End, Timeout, Failed } kind = Kind::Failed;
  std::string line;   // Line: the bytes up to and including the line feed (or to the end)
  std::string error;  // Failed: the system's description
};

class EngineChild {
 public:
  virtual ~EngineChild() = default;  // closes the pipes; neither kills nor waits

  virtual int64_t pid() const = 0;
  // Writes all of it, or gives the failure's description; a deadline that passes first is a
  // failure too (an engine that does not read must not hold the caller for ever).
  virtual std::optional<std::string> write_all(std::string_view bytes, Clock::time_point deadline) = 0;
  // The next line, read through an 8 KiB buffer. The wait ends at the deadline even when the
  // output stays open (a grandchild may hold it after the engine itself has gone).
  virtual LineRead read_line(Clock::time_point deadline) = 0;
  // Waits for the process to end and collects it. Call only once nothing can kill its id any
  // more: after that the id may belong to another process.
  virtual void reap() = 0;
};

struct EngineCommand {
  std::filesystem::path program;  // the interpreter
  std::filesystem::path script;   // its one argument
  std::filesystem::path workdir;  // the working folder
};

// Starts the engine, or gives the system's description of why it could not be started.
std::variant<std::unique_ptr<EngineChild>, std::string> start_engine_child(const EngineCommand& command);

// The interpreter inside an engine folder on this system.
std::filesystem::path engine_program(const std::filesystem::path& folder);

// Kills the process and every process of its group (the engine leads one of its own), ignoring
// every failure.
void kill_pid(int64_t pid);

// The running program's own path, or the system's description of why it can't be read.
std::variant<std::filesystem::path, std::string> current_executable();

}  // namespace wm::builds
