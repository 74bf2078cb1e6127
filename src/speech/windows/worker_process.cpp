// The worker on Windows: Windows PowerShell with the System.Speech script, started by its
// absolute path in the system folder (a bare "powershell" would be looked up in the program's
// and the current folder first), without a window, its pipes the only handles it inherits.
#include <windows.h>

#include <array>
#include <cstring>

#include "core/line_buffer.h"
#include "core/windows/child_process.h"
#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"
#include "speech/worker.h"

namespace wm::speech {

namespace {

class WindowsWorker final : public WorkerProcess {
 public:
  explicit WindowsWorker(std::unique_ptr<win::PipedChild> child) : child_(std::move(child)) {}
  ~WindowsWorker() override { end(); }

  // A zero-wait look at the process.
  bool running() override { return !ended_ && child_->running(); }

  Io write_all(std::string_view bytes, Clock::time_point deadline) override {
    if (!child_->input()) return {Io::Failed, "System voice process has no stdin"};
    const auto io = child_->input()->write_all(bytes, deadline);
    if (io.status == win::OverlappedPipe::Io::TimedOut) return {Io::TimedOut, {}};
    if (io.status != win::OverlappedPipe::Io::Done) return {Io::Failed, io.error};
    return {Io::Done, {}};
  }

  Io read_line(Clock::time_point deadline) override {
    std::string line;
    for (;;) {
      if (buffer_.take_line(line)) {
        line.pop_back();
        return {Io::Done, std::move(line)};
      }
      if (line.size() > kMaxReplyLine) return {Io::Failed, kReplyTooLong};
      if (!child_->output()) return {Io::Failed, "System voice process has no stdout"};
      const auto io = child_->output()->read_some(buffer_.space(), buffer_.capacity(), deadline);
      switch (io.status) {
        case win::OverlappedPipe::Io::Done:
          buffer_.filled(io.count);
          continue;
        case win::OverlappedPipe::Io::Eof:
          // End of file: what came before it is the line; nothing at all means the worker is gone.
          return line.empty() ? Io{Io::Eof, {}} : Io{Io::Done, std::move(line)};
        case win::OverlappedPipe::Io::TimedOut:
          return {Io::TimedOut, {}};
        case win::OverlappedPipe::Io::Failed:
          return {Io::Failed, io.error};
      }
    }
  }

  void end() override {
    if (ended_) return;
    ended_ = true;
    child_->close_input();
    child_->terminate();
    child_->wait();
  }

  int64_t pid() const override { return child_->pid(); }

 private:
  std::unique_ptr<win::PipedChild> child_;
  bool ended_ = false;
  LineBuffer buffer_;
};

}  // namespace

Spawned start_worker_process(const std::filesystem::path& program) {
  const std::wstring script = win::widen(kPowerShellWorkerScript);
  auto started =
      win::start_piped_child({program, {L"-NoProfile", L"-NonInteractive", L"-Command", script}, {}, false});
  if (auto* error = std::get_if<std::string>(&started)) return {nullptr, std::move(*error)};
  return {std::make_unique<WindowsWorker>(std::move(std::get<std::unique_ptr<win::PipedChild>>(started))),
          {}};
}

uint64_t current_process_id() { return GetCurrentProcessId(); }

std::filesystem::path default_worker_program() { return win::windows_powershell(); }

}  // namespace wm::speech
