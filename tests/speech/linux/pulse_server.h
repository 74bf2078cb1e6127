// A private PulseAudio server with null sinks for the playback tests, and a recorder of a
// sink's monitor that counts what it hears in samples.
#pragma once

#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/linux/child_spawn.h"

// Gives playback tests a sound server of their own and a way to measure what it played.
// PulseServer spawns the server, publishes its socket through PULSE_SERVER in this process's
// environment and polls until a client connects. MonitorRecorder connects with no server name, so
// it finds the server through that variable and must be built after the PulseServer. Its callback
// counts samples on a PulseAudio thread while the test thread reads the totals.
extern char** environ;

namespace wm::testing {

// Runs a program from PATH with the given arguments and waits for it; its exit status.
inline int run_program(const std::vector<std::string>& args, const std::filesystem::path& log = "/dev/null") {
  // The pointers refer to the strings in args, which the caller keeps alive until the child has
  // started. posix_spawnp wants non-const pointers and a null entry at the end.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // File actions run in order, so stderr becomes a copy of the stdout that was just opened on the
  // log. Swapped, it would copy the parent's stdout instead.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  wm::init_child_spawnattr(&attr, false);
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself. Without a child there is nothing to wait for.
  if (error != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with 3 gives 3. A child ended by a signal has no exit status and gives -1, the same as
  // a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both strings are pasted unquoted into the module's argument line, where a space would begin a
// new argument, so they must hold none.
struct NullSink {
  std::string name;
  std::string description;
};

// pulseaudio --daemonize=no -n with a socket in dir and the given sinks; this process's
// clients reach it through PULSE_SERVER. The destructor stops it and waits for it.
class PulseServer {
 public:
  // Returns only when the server answers clients and the default sink is set, and throws
  // otherwise. An empty default_sink leaves the server's own choice. The three variables set here
  // stay in this process's environment, so a later PulseServer redirects new clients to itself.
  PulseServer(const std::filesystem::path& dir, const std::vector<NullSink>& sinks,
              const std::string& default_sink) {
    // Creates dir as well, which the socket and the log need.
    std::filesystem::create_directories(dir / "runtime");
    socket_ = dir / "native";
    log_ = dir / "pulseaudio.log";
    // With -n the default startup script is skipped, so the modules loaded are those named by -L.
    // Staying in the foreground makes the spawned pid the server's own, which the destructor
    // signals, and the idle time of -1 keeps the server up while no client is connected.
    std::vector<std::string> args = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--use-pid-file=no",
        "--log-target=stderr",
        "-L",
        "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()};
    for (const NullSink& sink : sinks) {
      args.push_back("-L");
      args.push_back("module-null-sink sink_name=" + sink.name +
                     " sink_properties=device.description=" + sink.description);
    }
    // The server's own folders stay inside dir.
    ::setenv("PULSE_RUNTIME_PATH", (dir / "runtime").c_str(), 1);
    ::setenv("PULSE_STATE_PATH", (dir / "state").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + socket_.string()).c_str(), 1);
    // Taken only after the last push_back into args, since a growing vector moves its strings and
    // would leave these pointers dangling.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    wm::init_child_spawnattr(&attr, false);
    // Off the session bus and the display: a second server would find the bus name taken, and
    // without a bus it would try to start one through X11.
    std::vector<std::string> variables;
    // Runs after the setenv calls, so the copy carries the runtime and state paths. The filter
    // affects the child alone; this process keeps its bus and display.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view v(*e);
      if (!v.starts_with("DBUS_SESSION_BUS_ADDRESS=") && !v.starts_with("DISPLAY="))
        variables.emplace_back(v);
    }
    // The inherited entry was dropped above, so the child sees a single value for this name.
    variables.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int error = ::posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0) throw std::runtime_error(std::string("pulseaudio: ") + std::strerror(error));
    // Ready once a client gets through; bounded.
    for (int i = 0; i < 1000 && !answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop sleeps 10 ms up to 1000 times, about 10 s besides the probes themselves. On failure
    // the log, which holds the server's stderr, goes into the exception text.
    if (!answers()) {
      std::ifstream in(log_);
      const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      throw std::runtime_error("pulseaudio did not start:\n" + log);
    }
    // Has to follow the readiness check, because pactl is itself a client of this server.
    if (!default_sink.empty() && pactl({"set-default-sink", default_sink}) != 0)
      throw std::runtime_error("pactl set-default-sink failed");
  }
  // Waiting after the signal reaps the child, so the server has let go of its socket and log
  // before the caller removes dir.
  ~PulseServer() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A copy would signal and wait for the same pid a second time.
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Takes args by value because it puts the program name in front. The output of pactl is appended
  // to the server's log.
  int pactl(std::vector<std::string> args) const {
    args.insert(args.begin(), "pactl");
    return run_program(args, log_);
  }

 private:
  // Each probe builds and frees its own loop and context, so a failed attempt leaves nothing
  // behind for the next one.
  bool answers() const {
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "probe");
    bool ready = false;
    // Autospawn is off so that a probe cannot start a server of its own and report that one as
    // ready.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
      for (int i = 0; i < 200; ++i) {
        const pa_context_state_t s = pa_context_get_state(context);
        if (s == PA_CONTEXT_READY) ready = true;
        if (s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s)) break;
        // Blocks until there is an event to handle. The state moves only inside this call, so it
        // is read again on each turn.
        pa_mainloop_iterate(loop, 1, nullptr);
      }
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
  }

  pid_t pid_ = -1;
  std::filesystem::path socket_, log_;
};

// Records a sink's monitor at 48 kHz mono and counts frames and loud frames, in its own
// PulseAudio thread.
class MonitorRecorder {
 public:
  static constexpr uint32_t kRate = 48000;

  // Connects the context, then the stream, and waits for each to become ready. The state callbacks
  // signal the loop, which wakes the waits below.
  explicit MonitorRecorder(const std::string& sink) {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "recorder");
    pa_context_set_state_callback(
        context_,
        [](pa_context*, void* l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0); },
        loop_);
    // Held across the start, so callbacks run only while a wait below releases the lock and no
    // state change slips between a check and its wait.
    pa_threaded_mainloop_lock(loop_);
    pa_threaded_mainloop_start(loop_);
    bool ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    while (ok && pa_context_get_state(context_) != PA_CONTEXT_READY) {
      // A failed or terminated context will not become ready, so waiting on would hang.
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
        ok = false;
      else
        pa_threaded_mainloop_wait(loop_);
    }
    if (ok) {
      const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
      stream_ = pa_stream_new(context_, "monitor", &spec, nullptr);
      pa_stream_set_read_callback(stream_, on_read, this);
      pa_buffer_attr attr;
      // All bits set means "server default" for each field. Only fragsize is then chosen: 10 ms is
      // 480 frames of 4 bytes, or 1920 bytes.
      std::memset(&attr, 0xff, sizeof attr);
      attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10'000, &spec));
      pa_stream_set_state_callback(
          stream_,
          [](pa_stream*, void* l) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(l), 0); },
          loop_);
      const std::string monitor = sink + ".monitor";
      ok = pa_stream_connect_record(stream_, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) >= 0;
      // Recording before the constructor returns, so that nothing played after it is missed.
      while (ok && pa_stream_get_state(stream_) != PA_STREAM_READY) {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)))
          ok = false;
        else
          pa_threaded_mainloop_wait(loop_);
      }
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!ok) throw std::runtime_error("cannot record " + sink);
  }
  ~MonitorRecorder() {
    pa_threaded_mainloop_lock(loop_);
    if (stream_ != nullptr) {
      // Cleared under the lock, so no callback reaches this object while it is being torn down.
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    pa_context_disconnect(context_);
    // Must come before the stop, which joins the loop's thread; that thread needs the lock to
    // finish.
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
  }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // Also serves as a mark: read it before playing, then pass it to loud_since.
  uint64_t frames() const { return frames_; }
  uint64_t loud() const { return loud_; }
  // Loud frames from the frame index `from` on.
  uint64_t loud_since(uint64_t from) const {
    // on_read may be appending on the other thread, and growth would move the elements.
    std::lock_guard lock(mutex_);
    uint64_t n = 0;
    // With loud frames at 100, 480 and 481, from = 480 gives 2.
    for (uint64_t at : loud_runs_) n += at >= from;
    return n;
  }

 private:
  static void on_read(pa_stream* stream, size_t, void* user) {
    auto* self = static_cast<MonitorRecorder*>(user);
    const void* data = nullptr;
    size_t bytes = 0;
    // Zero bytes means the buffer is empty, and then there is nothing to drop.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) >= 0 && bytes > 0) {
      const size_t n = bytes / sizeof(float);
      std::lock_guard lock(self->mutex_);
      for (size_t i = 0; i < n; ++i) {
        const uint64_t index = self->frames_++;
        // Null data with a non-zero size is a hole in the recording. Its frames count as silence,
        // which keeps later indices in step with time.
        if (data != nullptr && std::fabs(static_cast<const float*>(data)[i]) > 0.01f) {
          ++self->loud_;
          self->loud_runs_.push_back(index);
        }
      }
      // Moves on to the next fragment; without it peek would return the same one again.
      pa_stream_drop(stream);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  mutable std::mutex mutex_;
  std::atomic<uint64_t> frames_{0}, loud_{0};
  // One index per loud frame, in ascending order, guarded by mutex_.
  std::vector<uint64_t> loud_runs_;
};

}  // namespace wm::testing
