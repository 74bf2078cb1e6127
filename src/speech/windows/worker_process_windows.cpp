// The system voice worker on Windows: Windows PowerShell, by its absolute path, running the
// System.Speech script, as a piped child in a job object (core/windows).
#include <windows.h>

#include <cstring>

#include "core/windows/hidden_process.h"
#include "core/windows/piped_child.h"
#include "speech/worker.h"

namespace wm::speech {

namespace {

using win::PipedChild;

class WindowsWorker final : public WorkerProcess {
 public:
  explicit WindowsWorker(std::unique_ptr<PipedChild> child) : child_(std::move(child)) {}
  ~WindowsWorker() override { end(); }

  bool running() override { return !ended_ && child_->running(); }

  Io write_all(std::string_view bytes, Clock::time_point deadline) override {
    while (!bytes.empty()) {
      size_t done = 0;
      std::string error;
      switch (child_->write_some(bytes, deadline, done, error)) {
        case PipedChild::Io::Done:
          bytes.remove_prefix(done);
          break;
        case PipedChild::Io::Timeout:
          return {Io::TimedOut, {}};
        case PipedChild::Io::Closed:
          return {Io::Eof, {}};
        case PipedChild::Io::Failed:
          return {Io::Failed, error};
      }
    }
    return {Io::Done, {}};
  }

  Io read_line(Clock::time_point deadline) override {
    std::string line;
    for (;;) {
      if (start_ < filled_) {
        const char* begin = buffer_ + start_;
        const void* nl = std::memchr(begin, '\n', filled_ - start_);
        const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - begin) : filled_ - start_;
        line.append(begin, take);
        start_ += take + (nl ? 1 : 0);
        if (nl) return {Io::Done, std::move(line)};
        if (line.size() > kMaxReplyLine) return {Io::Failed, kReplyTooLong};
      }
      start_ = filled_ = 0;
      size_t done = 0;
      std::string error;
      switch (child_->read_some(buffer_, sizeof buffer_, deadline, done, error)) {
        case PipedChild::Io::Done:
          filled_ = done;
          continue;
        case PipedChild::Io::Closed:
          return line.empty() ? Io{Io::Eof, {}} : Io{Io::Done, std::move(line)};
        case PipedChild::Io::Timeout:
          return {Io::TimedOut, {}};
        case PipedChild::Io::Failed:
          return {Io::Failed, error};
      }
    }
  }

  void end() override {
    if (ended_) return;
    ended_ = true;
    child_->terminate();
    child_->wait();
  }

  int64_t pid() const override { return child_->pid(); }

 private:
  std::unique_ptr<PipedChild> child_;
  bool ended_ = false;
  char buffer_[4096];
  size_t start_ = 0;
  size_t filled_ = 0;
};

}  // namespace

Spawned start_worker_process(const std::filesystem::path& program) {
  auto started = PipedChild::start(
      program, {L"-NoProfile", L"-NonInteractive", L"-Command",
                std::wstring(kPowerShellWorkerScript.begin(), kPowerShellWorkerScript.end())});
  if (auto* error = std::get_if<std::string>(&started)) return {nullptr, *error};
  return {std::make_unique<WindowsWorker>(std::move(std::get<std::unique_ptr<PipedChild>>(started))), {}};
}

uint64_t current_process_id() { return GetCurrentProcessId(); }

// Never "powershell" looked up on the search path, which tries the program's and the current
// folder first.
std::filesystem::path default_worker_program() { return win::windows_powershell(); }

}  // namespace wm::speech
