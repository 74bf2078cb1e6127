// The system voice worker: one long-lived child process that renders texts into WAV files,
// one request at a time over a line protocol (see linux/worker/voice_worker_main.cpp for the
// worker's side).
//
// `WORKER` is the one slot that owns the child; every use takes its lock, so requests reach
// the worker strictly one after another. A request that fails in any way after the worker
// started (a write or read error, an "ERR" reply, no reply in time) discards the worker, and
// the next request starts a fresh one. The reaper thread ends a worker that has not rendered
// for the idle limit.
#pragma once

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

namespace wm::speech {

using Clock = std::chrono::steady_clock;

// One running child process as the slot sees it. The platform back end implements it; the
// process is ended when this object goes.
class WorkerProcess {
 public:
  virtual ~WorkerProcess() = default;
  // Asked without waiting: false once the child has exited (it is then reaped), or when the
  // question itself fails.
  virtual bool running() = 0;
  // The outcome of one write or read.
  struct Io {
    enum Status { Done, Eof, Failed, TimedOut } status = Done;
    std::string text;  // the line read (without its LF), or the error's message
  };
  // Writes all the bytes, or fails.
  virtual Io write_all(std::string_view bytes, Clock::time_point deadline) = 0;
  // Reads up to and including the first LF, or to end of file.
  virtual Io read_line(Clock::time_point deadline) = 0;
  // Terminates the child and waits for it, ignoring failures.
  virtual void end() = 0;
  virtual int64_t pid() const = 0;
};

struct Spawned {
  std::unique_ptr<WorkerProcess> process;
  std::string error;  // the operating system's message when the start failed
};

// Starts program with piped standard input and output and standard error on the null device.
Spawned start_worker_process(const std::filesystem::path& program);

// This process's id, for the temporary file names.
uint64_t current_process_id();

// Where the program's own worker lives: beside the running executable.
std::filesystem::path default_worker_program();

// The worker script of the Windows back end (PowerShell with System.Speech), passed unchanged
// as the argument of -Command.
inline constexpr std::string_view kPowerShellWorkerScript =
    "Add-Type -AssemblyName System.Speech; $enc = New-Object System.Text.UTF8Encoding($false); $in = "
    "New-Object System.IO.StreamReader([Console]::OpenStandardInput(), $enc); $out = New-Object "
    "System.IO.StreamWriter([Console]::OpenStandardOutput(), $enc); $out.AutoFlush = $true; $s = "
    "New-Object System.Speech.Synthesis.SpeechSynthesizer; while ($true) { $line = $in.ReadLine(); if "
    "($null -eq $line) { break }; $p = $line.Split([char]9, 2); try { $s.SetOutputToWaveFile($p[0]); "
    "$s.Speak($p[1]); $s.SetOutputToNull(); $out.WriteLine('OK') } catch { $s.SetOutputToNull(); "
    "$out.WriteLine('ERR ' + $_.Exception.Message) } }";

inline constexpr const char* kStartFailed = "Could not start the system voice: ";
inline constexpr const char* kWorkerExited = "The system voice process exited";
inline constexpr const char* kWorkerTimedOut = "The system voice did not answer in time";
inline constexpr const char* kReplyNotUtf8 = "The system voice answered with text that is not UTF-8";
inline constexpr const char* kReplyTooLong = "The system voice answered with a line that never ended";
// The longest reply line taken in; a worker's replies are a few words.
inline constexpr size_t kMaxReplyLine = 64 * 1024;

// What one reply line (without its LF) means: none for "OK" (white space around it allowed),
// else the failure's text: the line trimmed, without a leading "ERR ".
std::optional<std::string> reply_error(std::string_view line);

// Every TAB, LF and CR becomes one space, so a request is always one line with one TAB.
std::string clean_text(std::string_view text);

// 15 seconds, and one more per 1,000 characters.
std::chrono::milliseconds default_reply_limit(std::string_view text);

struct WorkerOptions {
  std::filesystem::path program = default_worker_program();
  std::chrono::milliseconds reaper_period{30'000};
  std::chrono::seconds idle_limit{600};
  // How long the reply to a (cleaned) text may take.
  std::function<std::chrono::milliseconds(std::string_view text)> reply_limit = default_reply_limit;
};

// One running worker.
struct Worker {
  std::unique_ptr<WorkerProcess> process;
  Clock::time_point last_use;
};

class WorkerSlot {
 public:
  explicit WorkerSlot(WorkerOptions options = {});
  // Stops the reaper and ends the worker. The process-wide slot is never destroyed.
  ~WorkerSlot();
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;

  // Renders text into a WAV file at path; none on success, else the error text.
  std::optional<std::string> render(std::string_view path, std::string_view text);
  // Makes sure a running worker is in the slot; a running one keeps its last use.
  std::optional<std::string> warm();
  // Empties the slot and ends the worker it held.
  void discard();

  // What the slot holds, for tests.
  std::optional<int64_t> worker_pid();
  std::optional<Clock::time_point> last_use();

 private:
  // Starts a worker (lock held); its error text when the start failed.
  std::optional<std::string> spawn_worker(Worker& out);
  bool holds_running_worker();  // lock held
  void discard_locked();
  void reap();

  const WorkerOptions options_;
  std::mutex mutex_;
  std::optional<Worker> slot_;
  std::once_flag REAPER;
  std::thread reaper_;
  std::mutex reaper_mutex_;
  std::condition_variable reaper_wake_;
  bool stopping_ = false;
};

// The process-wide slot.
WorkerSlot& WORKER();

}  // namespace wm::speech
