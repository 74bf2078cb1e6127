/*
 * Runs calculations in a child process that speaks in lines: a JSON request goes in, and the next
 * output line with the marker is the answer. calc_blocking holds engine_mutex_ while it starts the
 * child if needed, sends the request and waits, and it drops the child after a failed exchange. An
 * idle thread shares that mutex and ends a child left unused. Wherever a child is ended, it is
 * killed before it is reaped, because a reaped process id may be given to another process.
 */
#include "builds/engine.h"

#include <cstdio>
#include <cstdlib>

#include "builds/unicode_space.h"
#include "core/crash_log.h"
#include "core/outside_json.h"
#include "core/paths.h"
#include "text/utf8.h"

namespace wm::builds {

namespace {

constexpr std::string_view kMarker = "CWPOB ";
constexpr std::string_view kQuitLine = "{\"quit\":true}\n";

uint64_t unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

std::variant<std::filesystem::path, std::string> default_folder() {
  return engine_folder(environment_utf8("CW_POB_DIR"), current_executable());
}

}  // namespace

// "+90" gives 90 and "0" gives 0; "5m", or a number too large for 64 bits, gives 600.
uint64_t parse_idle_limit(const char* value) {
  constexpr uint64_t kDefault = 600;
  if (value == nullptr) return kDefault;
  std::string_view text(value);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return kDefault;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefault;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so that n * 10 + digit cannot wrap.
    if (n > (UINT64_MAX - digit) / 10) return kDefault;
    n = n * 10 + digit;
  }
  return n;
}

std::variant<std::filesystem::path, std::string> engine_folder(
    const std::optional<std::string>& cw_pob_dir,
    const std::variant<std::filesystem::path, std::string>& exe) {
  std::error_code ec;
  if (cw_pob_dir) {
    // Taken as it is; only made absolute, since the engine starts in another working folder.
    const auto given = path_from_utf8(*cw_pob_dir);
    auto folder = std::filesystem::absolute(given, ec);
    return ec ? given : folder;
  }
  if (const auto* error = std::get_if<std::string>(&exe)) return *error;
  const auto parent = std::get<std::filesystem::path>(exe).parent_path();
  if (parent.empty()) return std::string("no exe folder");
  // For /opt/app/wickmere this is /opt/app/pob; a script whose status can't be read counts as
  // missing too.
  auto folder = parent / "pob";
  const auto status = std::filesystem::status(folder / "pob_server.lua", ec);
  if (ec || !std::filesystem::exists(status)) return std::string("POB_MISSING");
  return folder;
}

AnswerLine answer_from_line(std::string_view line) {
  AnswerLine out;
  // Checked before the marker, so invalid bytes in a line that would otherwise be skipped also end
  // the read with an error.
  if (!text::is_valid_utf8(line)) {
    out.kind = AnswerLine::Kind::Error;
    out.error = "stream did not contain valid UTF-8";
    return out;
  }
  const auto trimmed = trim_end_unicode_space(line);
  // Other output is skipped; the line CWPOB {"id":1} yields the value {"id":1}.
  if (!trimmed.starts_with(kMarker)) return out;
  auto parsed = parse_outside_ordered_json(trimmed.substr(kMarker.size()));
  if (!parsed) {
    out.kind = AnswerLine::Kind::Error;
    out.error = std::move(parsed.error);
    return out;
  }
  out.kind = AnswerLine::Kind::Value;
  out.value = std::move(*parsed.value);
  return out;
}

Outcome read_answer(EngineChild& child, Clock::time_point deadline) {
  for (;;) {
    auto read = child.read_line(deadline);
    switch (read.kind) {
      case LineRead::Kind::Failed:
        return Outcome::failure(std::move(read.error));
      case LineRead::Kind::End:
      case LineRead::Kind::Timeout:
        return Outcome::failure("POB_STOPPED");
      case LineRead::Kind::Line:
        break;
    }
    // A skipped line loops back with the same deadline, so steady chatter can't stretch the wait.
    auto line = answer_from_line(read.line);
    if (line.kind == AnswerLine::Kind::Error) return Outcome::failure(std::move(line.error));
    if (line.kind == AnswerLine::Kind::Value) return Outcome{std::move(line.value), {}};
  }
}

Watchdog::Watchdog(int64_t pid, std::chrono::milliseconds limit, std::chrono::milliseconds interval)
    : state_(std::make_shared<State>()) {
  thread_ = std::thread([state = state_, pid, limit, interval] {
    use_fault_signal_stack();
    std::unique_lock lock(state->mutex);
    std::chrono::milliseconds elapsed{0};
    for (;;) {
      if (state->cancelled) return;
      // elapsed counts whole steps: with a limit of 500 ms and steps of 200 ms the kill comes at
      // 600, the first step at or past the limit.
      if (elapsed >= limit) {
        // Decided under the cancel's mutex: a request that took its answer first has cancelled.
        kill_pid(pid);
        state->killed = true;
        return;
      }
      const auto until = Clock::now() + interval;
      if (state->wake.wait_until(lock, until, [&] { return state->cancelled; })) return;
      elapsed += interval;
    }
  });
}

Watchdog::~Watchdog() { cancel(); }

bool Watchdog::cancel() {
  {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
  }
  state_->wake.notify_all();
  if (thread_.joinable()) thread_.join();
  // killed is read without the mutex because the thread that writes it has been joined.
  return state_->killed;
}

PobEngine::PobEngine(EngineOptions options) : options_(std::move(options)) {
  if (!options_.idle_limit_secs)
    options_.idle_limit_secs = [] { return parse_idle_limit(std::getenv("CW_POB_IDLE_SECS")); };
  if (!options_.locate_folder) options_.locate_folder = default_folder;
}

PobEngine::~PobEngine() {
  {
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_wake_.notify_all();
  // Joined before the members it uses go; a std::thread destroyed while joinable would end the
  // process.
  if (reaper_.joinable()) reaper_.join();
  std::lock_guard lock(engine_mutex_);
  drop_engine();
}

void PobEngine::hook(std::string_view point) {
  if (options_.test_hook) options_.test_hook(point);
}

void PobEngine::touch() { last_use_.store(unix_seconds()); }

void PobEngine::start_reaper() {
  std::call_once(reaper_once_, [this] {
    // Caught inside call_once, so the flag counts as done; an exception that escaped would let the
    // next request try again.
    try {
      hook("reaper");
      reaper_ = std::thread([this] {
        use_fault_signal_stack();
        reaper_loop();
      });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "wickmere: the calculation engine will not be stopped when idle: %s\n", e.what());
    }
  });
}

std::optional<int64_t> PobEngine::engine_pid() {
  std::lock_guard lock(engine_mutex_);
  if (!engine_) return std::nullopt;
  return engine_->child->pid();
}

void PobEngine::drop_engine() {
  if (!engine_) return;
  kill_pid(engine_->child->pid());
  engine_->child->reap();
  engine_.reset();
}

Outcome PobEngine::start_engine() {
  auto located = options_.locate_folder();
  if (auto* error = std::get_if<std::string>(&located)) return Outcome::failure(*error);
  const auto& folder = std::get<std::filesystem::path>(located);
  auto started = start_engine_child({engine_program(folder), folder / "pob_server.lua", folder / "src"});
  if (auto* error = std::get_if<std::string>(&started)) return Outcome::failure("POB_START: " + *error);
  auto child = std::move(std::get<std::unique_ptr<EngineChild>>(started));

  // Until engine_ takes the child, drop_engine can't reach it, so a failure from here on must end
  // it through this.
  auto fail = [&](Outcome outcome) {
    kill_pid(child->pid());
    child->reap();
    return outcome;
  };
  Outcome ready;
  try {
    // Scoped to the try block, so its thread is joined before fail reaps the process id.
    Watchdog watchdog(child->pid(), options_.start_limit, options_.watchdog_interval);
    ready = read_answer(*child, Clock::now() + options_.start_limit);
  } catch (...) {
    // Not yet the engine: nobody else would collect it.
    fail({});
    throw;
  }
  if (!ready.value) return fail(std::move(ready));
  const auto& v = *ready.value;
  // Only an object with ready exactly true is accepted; {"error":"x"} gives "POB_START: x", and an
  // object without an error text gives "POB_START: ?".
  if (!v.is_object() || !v.contains("ready") || v["ready"] != true) {
    std::string why = "?";
    if (v.is_object() && v.contains("error") && v["error"].is_string()) why = v["error"].get<std::string>();
    return fail(Outcome::failure("POB_START: " + why));
  }
  engine_ = Engine{std::move(child), 1};
  return ready;
}

// Needs engine_ to be set and engine_mutex_ to be held. The watchdog ends with this call, before
// the caller may drop the child.
Outcome PobEngine::exchange(const std::string& request_line) {
  auto& child = *engine_->child;
  // The watchdog starts before the write: an engine that stops reading must not hold the lock
  // for ever while a long request waits in a full pipe.
  const auto deadline = Clock::now() + options_.answer_limit;
  Watchdog watchdog(child.pid(), options_.answer_limit, options_.watchdog_interval);
  if (auto error = child.write_all(request_line, deadline)) return Outcome::failure(std::move(*error));
  return read_answer(child, deadline);
}

Outcome PobEngine::calc_blocking(const std::string& xml, std::optional<uint32_t> main_socket_group) {
  start_reaper();
  // Noted before waiting for the lock, so a queued request already counts as use.
  touch();
  std::lock_guard lock(engine_mutex_);
  try {
    hook("locked");
    // One failed exchange is forgiven: if the child died while idle, the first pass fails and
    // drops it, and the second starts a new one and sends the request again. A failure to start is
    // returned at once, without another try.
    bool retry_left = true;
    for (;;) {
      if (!engine_) {
        auto started = start_engine();
        if (!started.value) return started;
      }
      nlohmann::ordered_json request;
      request["id"] = engine_->next_id++;
      if (main_socket_group) request["mainSocketGroup"] = *main_socket_group;
      request["xml"] = xml;
      auto answer = exchange(request.dump() + "\n");
      if (answer.value) {
        touch();
        return answer;
      }
      // Dropped after a timeout too, since a late answer left in the pipe would be read as the
      // next request's.
      drop_engine();
      if (!retry_left) return answer;
      retry_left = false;
    }
  } catch (const std::exception& e) {
    // Nothing is left half done: the engine goes, and the next request starts a fresh one.
    drop_engine();
    return Outcome::failure(e.what());
  }
}

void PobEngine::reaper_loop() {
  for (;;) {
    const uint64_t before = options_.idle_limit_secs();
    {
      std::unique_lock lock(stop_mutex_);
      // A limit of 45 s is checked every 5 s, so an unused child goes after about 45 to 50 s; a
      // limit of 600 s is checked every 30 s.
      const auto pause = before < 60 ? options_.short_check : options_.long_check;
      if (stop_wake_.wait_for(lock, pause, [this] { return stopping_; })) return;
    }
    const uint64_t now = unix_seconds();
    const uint64_t last = last_use_.load();
    // A clock set back gives 0 instead of wrapping to a huge idle time.
    const uint64_t idle = now >= last ? now - last : 0;
    if (idle >= options_.idle_limit_secs()) {
      // Never waits for the lock: a request that holds it is using the engine.
      std::unique_lock lock(engine_mutex_, std::try_to_lock);
      if (lock.owns_lock() && engine_) {
        // Moved out and cleared while the mutex stays held through the grace: a request arriving
        // now waits, then finds no engine and starts one.
        auto engine = std::move(*engine_);
        engine_.reset();
        engine.child->write_all(kQuitLine, Clock::now() + options_.quit_grace);
        std::this_thread::sleep_for(options_.quit_grace);
        kill_pid(engine.child->pid());
        engine.child->reap();
      }
    }
    reaper_checks_.fetch_add(1);
  }
}

PobEngine& process_engine() {
  // C++ initialises a local static once even when threads arrive together, so they share one
  // engine.
  static PobEngine* engine = new PobEngine();
  return *engine;
}

}  // namespace wm::builds
