// The engine's child process on Windows: a piped child in a job object (core/windows). Killing
// uses taskkill /T /F and then ends the job: wine's taskkill ignores /T, and the job also ends
// the engine's children when this process dies.
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>

#include "builds/engine_process.h"
#include "core/windows/hidden_process.h"
#include "core/windows/piped_child.h"
#include "core/windows/wide.h"

namespace wm::builds {

namespace {

using win::PipedChild;

// The running engines by process id, so that kill_pid can end the whole tree.
std::mutex children_mutex;
std::map<int64_t, PipedChild*>& children() {
  static auto* map = new std::map<int64_t, PipedChild*>();
  return *map;
}

class WindowsEngineChild final : public EngineChild {
 public:
  explicit WindowsEngineChild(std::unique_ptr<PipedChild> child) : child_(std::move(child)) {
    std::lock_guard lock(children_mutex);
    children()[child_->pid()] = child_.get();
  }
  ~WindowsEngineChild() override {
    std::lock_guard lock(children_mutex);
    children().erase(child_->pid());
  }

  int64_t pid() const override { return child_->pid(); }

  std::optional<std::string> write_all(std::string_view bytes, Clock::time_point deadline) override {
    while (!bytes.empty()) {
      size_t done = 0;
      std::string error;
      switch (child_->write_some(bytes, deadline, done, error)) {
        case PipedChild::Io::Done:
          bytes.remove_prefix(done);
          break;
        case PipedChild::Io::Timeout:
          return std::string("POB_STOPPED");
        case PipedChild::Io::Closed:
          return win::error_text(ERROR_BROKEN_PIPE);
        case PipedChild::Io::Failed:
          return error;
      }
    }
    return std::nullopt;
  }

  LineRead read_line(Clock::time_point deadline) override {
    LineRead out;
    for (;;) {
      if (start_ < filled_) {
        const char* begin = buffer_ + start_;
        const void* nl = std::memchr(begin, '\n', filled_ - start_);
        const size_t take =
            nl ? static_cast<size_t>(static_cast<const char*>(nl) - begin) + 1 : filled_ - start_;
        out.line.append(begin, take);
        start_ += take;
        if (nl) {
          out.kind = LineRead::Kind::Line;
          return out;
        }
      }
      start_ = filled_ = 0;
      size_t done = 0;
      std::string error;
      switch (child_->read_some(buffer_, sizeof buffer_, deadline, done, error)) {
        case PipedChild::Io::Done:
          filled_ = done;
          continue;
        case PipedChild::Io::Closed:
          out.kind = out.line.empty() ? LineRead::Kind::End : LineRead::Kind::Line;
          return out;
        case PipedChild::Io::Timeout:
          out.kind = LineRead::Kind::Timeout;
          return out;
        case PipedChild::Io::Failed:
          out.kind = LineRead::Kind::Failed;
          out.error = error;
          return out;
      }
    }
  }

  void reap() override {
    child_->close_input();
    child_->wait();
  }

 private:
  std::unique_ptr<PipedChild> child_;
  char buffer_[8192];
  size_t start_ = 0;
  size_t filled_ = 0;
};

}  // namespace

std::variant<std::unique_ptr<EngineChild>, std::string> start_engine_child(const EngineCommand& command) {
  auto started = PipedChild::start(command.program, {command.script.native()}, command.workdir);
  if (auto* error = std::get_if<std::string>(&started)) return *error;
  return std::unique_ptr<EngineChild>(
      std::make_unique<WindowsEngineChild>(std::move(std::get<std::unique_ptr<PipedChild>>(started))));
}

std::filesystem::path engine_program(const std::filesystem::path& folder) {
  return folder / L"bin" / L"luajit.exe";
}

void kill_pid(int64_t pid) {
  // taskkill, by the system's own path, for the tree; then the job, which reaches what
  // taskkill missed.
  wchar_t folder[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) {
    const std::filesystem::path taskkill =
        std::filesystem::path(std::wstring(folder, length)) / L"taskkill.exe";
    win::run_hidden(taskkill, {L"/T", L"/F", L"/PID", std::to_wstring(pid)}, std::chrono::seconds(5));
  }
  std::lock_guard lock(children_mutex);
  if (auto it = children().find(pid); it != children().end()) it->second->terminate();
}

std::variant<std::filesystem::path, std::string> current_executable() {
  std::wstring buffer(1024, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return win::error_text(GetLastError());
    if (n < buffer.size()) return std::filesystem::path(buffer.substr(0, n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace wm::builds
