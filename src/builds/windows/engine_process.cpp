// The engine's child process on Windows: CreateProcessW with two pipes and the null device as
// the only inherited handles, no window, and the engine in a job object of its own. The kill
// runs taskkill on the process tree and then ends the job, because taskkill can miss what the
// engine started; the job also ends the engine and its children when the host itself ends.
#include "builds/engine_process.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>

#include "core/line_buffer.h"
#include "core/windows/child_process.h"
#include "core/windows/wide.h"

namespace wm::builds {

namespace {

// The jobs of the engines still running, by process id: kill_pid gets only the id.
std::mutex jobs_mutex;
std::map<int64_t, win::PipedChild*>& jobs() {
  static auto* map = new std::map<int64_t, win::PipedChild*>();
  return *map;
}

class WindowsEngineChild final : public EngineChild {
 public:
  explicit WindowsEngineChild(std::unique_ptr<win::PipedChild> child) : child_(std::move(child)) {
    std::lock_guard lock(jobs_mutex);
    jobs()[pid()] = child_.get();
  }
  ~WindowsEngineChild() override { forget(); }

  int64_t pid() const override { return child_->pid(); }

  std::optional<std::string> write_all(std::string_view bytes, Clock::time_point deadline) override {
    if (!child_->input()) return std::string("no stdin");
    const auto io = child_->input()->write_all(bytes, deadline);
    if (io.status == win::OverlappedPipe::Io::TimedOut) return std::string("POB_STOPPED");
    if (io.status != win::OverlappedPipe::Io::Done)
      return io.error.empty() ? std::string("POB_STOPPED") : io.error;
    return std::nullopt;
  }

  LineRead read_line(Clock::time_point deadline) override {
    LineRead out;
    for (;;) {
      if (buffer_.take_line(out.line)) {
        out.kind = LineRead::Kind::Line;
        return out;
      }
      const auto io = child_->output()->read_some(buffer_.space(), buffer_.capacity(), deadline);
      switch (io.status) {
        case win::OverlappedPipe::Io::Done:
          buffer_.filled(io.count);
          continue;
        case win::OverlappedPipe::Io::Eof:
          // A last line without a line feed still counts as a line.
          out.kind = out.line.empty() ? LineRead::Kind::End : LineRead::Kind::Line;
          return out;
        case win::OverlappedPipe::Io::TimedOut:
          out.kind = LineRead::Kind::Timeout;
          return out;
        case win::OverlappedPipe::Io::Failed:
          out.kind = LineRead::Kind::Failed;
          out.error = io.error;
          return out;
      }
    }
  }

  void reap() override {
    child_->close_input();
    child_->wait();
    // The engine has ended: nothing may kill by its id any more, and whatever it left in its
    // job ends with the job.
    forget();
  }

 private:
  void forget() {
    std::lock_guard lock(jobs_mutex);
    auto found = jobs().find(pid());
    if (found != jobs().end() && found->second == child_.get()) jobs().erase(found);
    child_->close_job();
  }

  std::unique_ptr<win::PipedChild> child_;
  LineBuffer buffer_;
};

}  // namespace

std::filesystem::path engine_program(const std::filesystem::path& folder) {
  return folder / L"bin" / L"luajit.exe";
}

std::variant<std::unique_ptr<EngineChild>, std::string> start_engine_child(const EngineCommand& command) {
  auto started = win::start_piped_child({command.program, {command.script.native()}, command.workdir, true});
  if (auto* error = std::get_if<std::string>(&started)) return std::move(*error);
  return std::unique_ptr<EngineChild>(
      std::make_unique<WindowsEngineChild>(std::move(std::get<std::unique_ptr<win::PipedChild>>(started))));
}

void kill_pid(int64_t pid) {
  if (pid <= 0) return;
  // taskkill from the system folder, never one found first in the program's or current folder.
  win::run_system_program(L"taskkill.exe", {L"/F", L"/T", L"/PID", std::to_wstring(pid)});
  std::lock_guard lock(jobs_mutex);
  if (auto found = jobs().find(pid); found != jobs().end()) found->second->terminate_job();
}

std::variant<std::filesystem::path, std::string> current_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return win::error_text(GetLastError());
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return win::error_text(ERROR_INSUFFICIENT_BUFFER);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace wm::builds
