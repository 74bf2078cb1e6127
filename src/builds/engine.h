// The calculation engine: one child process that calculates builds, started on the first
// request, kept between requests, stopped after a time without use.
//
// One request at a time holds the engine's lock from start-up to answer. Every wait on the
// engine (its start-up answer, a request's write and its answer) runs under one deadline and a
// watchdog that kills the engine's process group when the deadline passes; the watchdog decides
// under the same mutex as the cancel, and the request waits for it to end, so an engine that
// answered in time is never killed and no kill can reach a process id after it was reaped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "builds/engine_process.h"

namespace wm::builds {

// A value from the engine, or an error text.
struct Outcome {
  std::optional<nlohmann::ordered_json> value;
  std::string error;

  static Outcome failure(std::string text) { return {std::nullopt, std::move(text)}; }
};

struct EngineOptions {
  std::chrono::milliseconds answer_limit{90'000};
  // The same limit for the start-up answer (tests give a slow start more room than an answer).
  std::chrono::milliseconds start_limit{90'000};
  std::chrono::milliseconds watchdog_interval{200};
  // The idle stop: the quit line's grace before the kill, and how often the idleness is checked
  // (the short interval when the limit is below a minute).
  std::chrono::milliseconds quit_grace{500};
  std::chrono::milliseconds short_check{5'000};
  std::chrono::milliseconds long_check{30'000};
  // Seconds without use before the engine is stopped; read before and after every pause.
  // Default: CW_POB_IDLE_SECS.
  std::function<uint64_t()> idle_limit_secs;
  // The engine folder or an error text. Default: CW_POB_DIR, else pob beside the program.
  std::function<std::variant<std::filesystem::path, std::string>()> locate_folder;
  // Tests only: called at named points ("reaper" before the idle thread starts, "locked" once a
  // request holds the lock); a throw there is handled as a throw of the engine code itself.
  std::function<void(std::string_view point)> test_hook;
};

// CW_POB_IDLE_SECS: an unsigned decimal number with an optional "+"; anything else (unset
// included) is 600.
uint64_t parse_idle_limit(const char* value);

// The engine folder: CW_POB_DIR when set (unchecked), else the folder pob beside the program,
// which must hold pob_server.lua ("POB_MISSING").
std::variant<std::filesystem::path, std::string> engine_folder(
    const std::optional<std::string>& cw_pob_dir,
    const std::variant<std::filesystem::path, std::string>& exe);

// What one line of the engine's output is: skipped, an answer, or a failed read.
struct AnswerLine {
  enum class Kind { Skip, Value, Error } kind = Kind::Skip;
  nlohmann::ordered_json value;
  std::string error;
};
AnswerLine answer_from_line(std::string_view line);

// Reads the engine's output up to its next answer.
Outcome read_answer(EngineChild& child, Clock::time_point deadline);

// Watches one wait on the engine: kills the process group of pid once `limit` has passed in
// steps of `interval`, unless cancelled first.
class Watchdog {
 public:
  Watchdog(int64_t pid, std::chrono::milliseconds limit, std::chrono::milliseconds interval);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  // Ends the watch and waits for its thread; true when it had killed the engine.
  bool cancel();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    bool killed = false;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

class PobEngine {
 public:
  explicit PobEngine(EngineOptions options = {});
  // Stops the idle thread, then kills and collects a running engine.
  ~PobEngine();
  PobEngine(const PobEngine&) = delete;
  PobEngine& operator=(const PobEngine&) = delete;

  // One calculation: the engine's answer, or an error text.
  Outcome calc_blocking(const std::string& xml, std::optional<uint32_t> main_socket_group);

  // Starts the idle thread the first time; a thread that cannot start leaves the engine
  // running until the program ends, and is not tried again.
  void start_reaper();

  // Tests: the running engine's process id, and how many idle checks have run.
  std::optional<int64_t> engine_pid();
  uint64_t reaper_checks() const { return reaper_checks_.load(); }

 private:
  struct Engine {
    std::unique_ptr<EngineChild> child;
    uint64_t next_id = 1;
  };

  Outcome start_engine();
  Outcome exchange(const std::string& request_line);
  void drop_engine();
  void reaper_loop();
  void touch();
  void hook(std::string_view point);

  EngineOptions options_;
  std::mutex engine_mutex_;
  std::optional<Engine> engine_;
  std::atomic<uint64_t> last_use_{0};
  std::once_flag reaper_once_;
  std::thread reaper_;
  std::mutex stop_mutex_;
  std::condition_variable stop_wake_;
  bool stopping_ = false;
  std::atomic<uint64_t> reaper_checks_{0};
};

// The program's one engine, created on first use and never destroyed: the engine ends with
// the program, when its input closes.
PobEngine& process_engine();

}  // namespace wm::builds
