#include "speech/worker.h"

#include "core/crash_log.h"
#include "text/utf8.h"

namespace wm::speech {

namespace {

size_t code_points(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string_view trim(std::string_view s) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string clean_text(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

std::chrono::milliseconds default_reply_limit(std::string_view text) {
  return std::chrono::milliseconds(15'000 + static_cast<int64_t>(code_points(text)));
}

std::optional<std::string> reply_error(std::string_view line) {
  if (!text::is_valid_utf8(line)) return std::string(kReplyNotUtf8);
  std::string_view reply = trim(line);
  if (reply == "OK") return std::nullopt;
  if (reply.starts_with("ERR ")) reply.remove_prefix(4);
  return std::string(reply);
}

WorkerSlot::WorkerSlot(WorkerOptions options) : options_(std::move(options)) {}

WorkerSlot::~WorkerSlot() {
  {
    std::lock_guard lock(reaper_mutex_);
    stopping_ = true;
  }
  reaper_wake_.notify_all();
  if (reaper_.joinable()) reaper_.join();
  std::lock_guard lock(mutex_);
  discard_locked();
}

std::optional<std::string> WorkerSlot::spawn_worker(Worker& out) {
  Spawned spawned = start_worker_process(options_.program);
  if (!spawned.process) return kStartFailed + spawned.error;
  std::call_once(REAPER, [this] {
    reaper_ = std::thread([this] {
      use_fault_signal_stack();
      reap();
    });
  });
  out.process = std::move(spawned.process);
  out.last_use = Clock::now();
  return std::nullopt;
}

bool WorkerSlot::holds_running_worker() { return slot_ && slot_->process->running(); }

void WorkerSlot::discard_locked() {
  if (!slot_) return;
  std::optional<Worker> worker = std::move(slot_);
  slot_.reset();
  worker->process->end();
}

void WorkerSlot::discard() {
  std::lock_guard lock(mutex_);
  discard_locked();
}

std::optional<std::string> WorkerSlot::render(std::string_view path, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!holds_running_worker()) {
    Worker fresh;
    if (auto error = spawn_worker(fresh)) return error;
    slot_ = std::move(fresh);  // the exited worker's record, if any, goes with its handles
  }
  WorkerProcess& process = *slot_->process;
  const std::string cleaned = clean_text(text);
  // A hung worker must not hold the slot for ever; long texts get longer.
  const auto deadline = Clock::now() + options_.reply_limit(cleaned);

  std::string request;
  request.reserve(path.size() + cleaned.size() + 2);
  request.append(path).append(1, '\t').append(cleaned).append(1, '\n');

  std::optional<std::string> result;
  const WorkerProcess::Io wrote = process.write_all(request, deadline);
  if (wrote.status == WorkerProcess::Io::TimedOut) {
    result = kWorkerTimedOut;
  } else if (wrote.status != WorkerProcess::Io::Done) {
    result = wrote.text;
  } else {
    const WorkerProcess::Io read = process.read_line(deadline);
    if (read.status == WorkerProcess::Io::TimedOut) {
      result = kWorkerTimedOut;
    } else if (read.status == WorkerProcess::Io::Eof) {
      result = kWorkerExited;
    } else if (read.status == WorkerProcess::Io::Failed) {
      result = read.text;
    } else {
      result = reply_error(read.text);
    }
  }
  slot_->last_use = Clock::now();
  if (result) discard_locked();
  return result;
}

std::optional<std::string> WorkerSlot::warm() {
  std::lock_guard lock(mutex_);
  if (holds_running_worker()) return std::nullopt;
  Worker fresh;
  if (auto error = spawn_worker(fresh)) return error;
  slot_ = std::move(fresh);
  return std::nullopt;
}

void WorkerSlot::reap() {
  std::unique_lock wait_lock(reaper_mutex_);
  while (!stopping_) {
    if (reaper_wake_.wait_for(wait_lock, options_.reaper_period, [this] { return stopping_; })) break;
    std::lock_guard lock(mutex_);
    if (!slot_) continue;
    // A worker that exited on its own is waited for here too, so it lingers as a zombie for
    // one period at most.
    if (!slot_->process->running() || std::chrono::duration_cast<std::chrono::seconds>(
                                          Clock::now() - slot_->last_use) >= options_.idle_limit)
      discard_locked();
  }
}

std::optional<int64_t> WorkerSlot::worker_pid() {
  std::lock_guard lock(mutex_);
  if (!slot_) return std::nullopt;
  return slot_->process->pid();
}

std::optional<Clock::time_point> WorkerSlot::last_use() {
  std::lock_guard lock(mutex_);
  if (!slot_) return std::nullopt;
  return slot_->last_use;
}

WorkerSlot& WORKER() {
  // Never destroyed: the reaper runs for the life of the process, and the worker ends with the
  // host when its input closes.
  static WorkerSlot* slot = new WorkerSlot();
  return *slot;
}

}  // namespace wm::speech
