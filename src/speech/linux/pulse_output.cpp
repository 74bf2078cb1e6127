// Output devices and playback on PulseAudio (also served by PipeWire's PulseAudio server).
//
// Each listing and each playback has its own main loop and connection, driven here in slices
// of at most 20 ms so that every wait has a deadline and a playback sees a stop in time. The
// stream asks for a short target latency: a stop flushes and corks it, so the sound ends within
// one slice instead of after seconds of data buffered in the server.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "speech/audio_output.h"

namespace wm::speech {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kConnectLimit = 3s;
constexpr auto kOperationLimit = 3s;
constexpr auto kSlice = 20ms;
constexpr auto kTargetLatency = 40ms;

class Session {
 public:
  Session() : loop_(pa_mainloop_new()) {}
  ~Session() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_mainloop_free(loop_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // None once connected, else the library's message.
  std::optional<std::string> connect() {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Wickmere");
    if (context_ == nullptr) return std::string(pa_strerror(PA_ERR_INTERNAL));
    // No autospawn: the listing runs on the main thread, and starting a sound server is not
    // ours to do.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return error();
    const bool settled = run_until(
        [this] {
          const pa_context_state_t s = pa_context_get_state(context_);
          return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        Clock::now() + kConnectLimit);
    if (!settled) return std::string(pa_strerror(PA_ERR_TIMEOUT));
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) return error();
    return std::nullopt;
  }

  pa_context* context() const { return context_; }
  std::string error() const { return pa_strerror(pa_context_errno(context_)); }
  bool connected() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

  // One pass of the main loop, waiting at most a slice (less when the deadline is nearer).
  bool iterate(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left < 0us) left = 0us;
    if (left > kSlice) left = kSlice;
    if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }

  // Runs the loop until done() or the deadline; false when the deadline came first.
  bool run_until(const std::function<bool()>& done, Clock::time_point deadline) {
    while (!done()) {
      if (Clock::now() >= deadline || !iterate(deadline)) return false;
    }
    return true;
  }

  // Waits for an operation; false when it did not finish in time or the connection failed.
  bool finish(pa_operation* op, Clock::time_point deadline) {
    if (op == nullptr) return false;
    const bool done = run_until(
        [&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING || !connected(); }, deadline);
    const bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    return ok;
  }

 private:
  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
};

struct Sink {
  std::string name;         // the server's identifier
  std::string description;  // what the user sees, and what callers name
};

struct Sinks {
  std::vector<Sink> list;
  bool failed = false;
};

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
  auto* sinks = static_cast<Sinks*>(user);
  if (eol < 0) sinks->failed = true;
  if (eol != 0 || info == nullptr) return;
  // A sink without a readable name is left out.
  if (info->name == nullptr || info->description == nullptr) return;
  sinks->list.push_back({info->name, info->description});
}

// The sinks in the server's order, or the library's message.
std::optional<std::string> read_sinks(Session& session, Sinks& sinks) {
  pa_operation* op = pa_context_get_sink_info_list(session.context(), on_sink, &sinks);
  if (!session.finish(op, Clock::now() + kOperationLimit) || sinks.failed)
    return session.connected() ? session.error() : std::string(pa_strerror(PA_ERR_TIMEOUT));
  return std::nullopt;
}

void on_server(pa_context*, const pa_server_info* info, void* user) {
  auto* name = static_cast<std::optional<std::string>*>(user);
  if (info != nullptr && info->default_sink_name != nullptr) *name = info->default_sink_name;
}

struct StreamFlag {
  bool done = false;
  bool ok = false;
};

void on_flag(pa_stream*, int success, void* user) {
  auto* flag = static_cast<StreamFlag*>(user);
  flag->done = true;
  flag->ok = success != 0;
}

std::string stream_error(Session& session) { return session.error(); }

}  // namespace

DeviceList list_output_devices() {
  DeviceList result;
  Session session;
  if (auto error = session.connect()) {
    result.error = std::move(error);
    return result;
  }
  Sinks sinks;
  if (auto error = read_sinks(session, sinks)) {
    result.error = std::move(error);
    return result;
  }
  for (auto& sink : sinks.list) result.names.push_back(std::move(sink.description));
  return result;
}

std::optional<std::string> play_audio(AudioDecoder& audio, const std::optional<std::string>& device,
                                      const std::function<bool()>& still_current) {
  Session session;
  if (session.connect()) return std::string(kNoOutputDevice);

  // The first sink of that name, else the server's default sink.
  std::optional<std::string> sink;
  if (device) {
    Sinks sinks;
    if (!read_sinks(session, sinks)) {
      for (const Sink& s : sinks.list)
        if (s.description == *device) {
          sink = s.name;
          break;
        }
    }
  }
  if (!sink) {
    std::optional<std::string> fallback;
    pa_operation* op = pa_context_get_server_info(session.context(), on_server, &fallback);
    if (!session.finish(op, Clock::now() + kOperationLimit) || !fallback) return std::string(kNoOutputDevice);
    sink = fallback;
  }

  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32NE;
  spec.rate = static_cast<uint32_t>(audio.rate());
  spec.channels = static_cast<uint8_t>(audio.channels());
  if (audio.channels() > static_cast<int>(PA_CHANNELS_MAX) || !pa_sample_spec_valid(&spec))
    return std::string(pa_strerror(PA_ERR_NOTSUPPORTED));
  pa_channel_map map;
  if (pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT) == nullptr)
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);

  std::unique_ptr<pa_stream, void (*)(pa_stream*)> stream(
      pa_stream_new(session.context(), "Speech", &spec, &map), [](pa_stream* s) {
        pa_stream_disconnect(s);
        pa_stream_unref(s);
      });
  if (!stream) return session.error();
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(
      pa_usec_to_bytes(std::chrono::duration_cast<std::chrono::microseconds>(kTargetLatency).count(), &spec));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  if (pa_stream_connect_playback(stream.get(), sink->c_str(), &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                 nullptr) < 0)
    return session.error();
  const auto ready = [&] {
    const pa_stream_state_t s = pa_stream_get_state(stream.get());
    return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s) || !still_current();
  };
  if (!session.run_until(ready, Clock::now() + kConnectLimit))
    return std::string(pa_strerror(PA_ERR_TIMEOUT));
  if (!still_current()) return std::nullopt;
  if (pa_stream_get_state(stream.get()) != PA_STREAM_READY) return stream_error(session);

  // A stream that stops playing without failing (a stuck device) still ends: the audio's own
  // length and a margin.
  // A day at most: a header may announce any length.
  const double seconds =
      audio.frames() > 0 ? std::min(static_cast<double>(audio.frames()) / audio.rate(), 86400.0) : 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)) + 15s;
  const size_t frame_bytes = pa_frame_size(&spec);
  std::vector<float> chunk;
  bool written_all = false;
  StreamFlag drained;
  pa_operation* drain = nullptr;
  std::optional<std::string> result;
  for (;;) {
    if (!still_current()) {
      // Drop what the server holds and pause, so nothing more sounds while we leave.
      StreamFlag flushed, corked;
      pa_operation* f = pa_stream_flush(stream.get(), on_flag, &flushed);
      pa_operation* c = pa_stream_cork(stream.get(), 1, on_flag, &corked);
      session.finish(f, Clock::now() + 1s);
      session.finish(c, Clock::now() + 1s);
      break;
    }
    const pa_stream_state_t state = pa_stream_get_state(stream.get());
    if (!PA_STREAM_IS_GOOD(state) || !session.connected()) {
      result = stream_error(session);
      break;
    }
    if (!written_all) {
      const size_t writable = pa_stream_writable_size(stream.get());
      if (writable == static_cast<size_t>(-1)) {
        result = stream_error(session);
        break;
      }
      const size_t frames = writable / frame_bytes;
      if (frames > 0) {
        chunk.resize(frames * static_cast<size_t>(audio.channels()));
        const size_t got = audio.read(chunk.data(), frames);
        if (got > 0 && pa_stream_write(stream.get(), chunk.data(), got * frame_bytes, nullptr, 0,
                                       PA_SEEK_RELATIVE) < 0) {
          result = stream_error(session);
          break;
        }
        if (got < frames) {
          written_all = true;
          drain = pa_stream_drain(stream.get(), on_flag, &drained);
        }
      }
    }
    if (drained.done) {
      pa_operation_unref(drain);
      drain = nullptr;
      if (!drained.ok) result = stream_error(session);
      break;
    }
    if (Clock::now() >= deadline) {
      result = "the audio device stopped playing";
      break;
    }
    if (!session.iterate(deadline)) {
      result = stream_error(session);
      break;
    }
  }
  if (drain != nullptr) {
    pa_operation_cancel(drain);
    pa_operation_unref(drain);
  }
  return result;
}

}  // namespace wm::speech
