// The engine's child process on Windows: CreateProcessW with its input and output on pipes of
// our own (overlapped on our side, so every read and write waits at most until its deadline),
// only those ends inherited, and the child in a job object. Killing uses taskkill /T /F and
// then ends the job: wine's taskkill ignores /T, and the job also ends the engine's children
// when this process dies.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "builds/engine_process.h"
#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"

namespace wm::builds {

namespace {

DWORD remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > 60'000 ? 60'000 : static_cast<DWORD>(left.count()) + 1;
}

// The jobs of running engines, by process id, so that kill_pid can end the whole tree.
std::mutex jobs_mutex;
std::map<int64_t, HANDLE>& jobs() {
  static auto* map = new std::map<int64_t, HANDLE>();
  return *map;
}

// One overlapped transfer on our end of a pipe, finished (or cancelled) before it returns.
enum class Transfer { Done, Timeout, Closed, Failed };
Transfer transfer(HANDLE pipe, HANDLE event, bool reading, char* data, DWORD size, Clock::time_point deadline,
                  DWORD& done, DWORD& error) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  ResetEvent(event);
  done = 0;
  const BOOL started = reading ? ReadFile(pipe, data, size, nullptr, &overlapped)
                               : WriteFile(pipe, data, size, nullptr, &overlapped);
  if (!started && GetLastError() != ERROR_IO_PENDING) {
    error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED
               ? Transfer::Closed
               : Transfer::Failed;
  }
  for (;;) {
    if (WaitForSingleObject(event, remaining_ms(deadline)) == WAIT_OBJECT_0) break;
    if (Clock::now() < deadline) continue;
    CancelIoEx(pipe, &overlapped);
    GetOverlappedResult(pipe, &overlapped, &done, TRUE);
    return done > 0 ? Transfer::Done : Transfer::Timeout;
  }
  if (!GetOverlappedResult(pipe, &overlapped, &done, FALSE)) {
    error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? Transfer::Closed : Transfer::Failed;
  }
  return Transfer::Done;
}

class WindowsEngineChild final : public EngineChild {
 public:
  WindowsEngineChild(HANDLE process, DWORD pid, HANDLE input, HANDLE output)
      : process_(process), pid_(pid), input_(input), output_(output),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~WindowsEngineChild() override {
    close(input_);
    close(output_);
    close(event_);
    close(process_);
  }

  int64_t pid() const override { return pid_; }

  std::optional<std::string> write_all(std::string_view bytes, Clock::time_point deadline) override {
    if (input_ == nullptr) return std::string("no stdin");
    std::string copy(bytes);
    size_t at = 0;
    while (at < copy.size()) {
      DWORD done = 0, error = 0;
      const auto chunk = static_cast<DWORD>(std::min<size_t>(copy.size() - at, 1u << 20));
      switch (transfer(input_, event_, false, copy.data() + at, chunk, deadline, done, error)) {
        case Transfer::Done:
          at += done;
          break;
        case Transfer::Timeout:
          return std::string("POB_STOPPED");
        case Transfer::Closed:
        case Transfer::Failed:
          return win::error_text(error);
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
        const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - begin) + 1 : filled_ - start_;
        out.line.append(begin, take);
        start_ += take;
        if (nl) {
          out.kind = LineRead::Kind::Line;
          return out;
        }
      }
      start_ = filled_ = 0;
      DWORD done = 0, error = 0;
      switch (transfer(output_, event_, true, buffer_, sizeof buffer_, deadline, done, error)) {
        case Transfer::Done:
          filled_ = done;
          continue;
        case Transfer::Closed:
          out.kind = out.line.empty() ? LineRead::Kind::End : LineRead::Kind::Line;
          return out;
        case Transfer::Timeout:
          out.kind = LineRead::Kind::Timeout;
          return out;
        case Transfer::Failed:
          out.kind = LineRead::Kind::Failed;
          out.error = win::error_text(error);
          return out;
      }
    }
  }

  void reap() override {
    close(input_);
    if (reaped_) return;
    WaitForSingleObject(process_, INFINITE);
    reaped_ = true;
    // Closing the job ends whatever the engine left running.
    std::lock_guard lock(jobs_mutex);
    if (auto it = jobs().find(pid_); it != jobs().end()) {
      CloseHandle(it->second);
      jobs().erase(it);
    }
  }

 private:
  static void close(HANDLE& h) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }

  HANDLE process_;
  DWORD pid_;
  HANDLE input_;
  HANDLE output_;
  HANDLE event_;
  bool reaped_ = false;
  char buffer_[8192];
  size_t start_ = 0;
  size_t filled_ = 0;
};

// A pipe whose server end (ours) is overlapped and whose client end (the child's) is inheritable.
bool make_pipe(bool child_reads, HANDLE& ours, HANDLE& theirs) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\wickmere-engine-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++);
  ours = CreateNamedPipeW(name.c_str(),
                          (child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
                              FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
                          65536, 0, nullptr);
  if (ours == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  theirs = CreateFileW(name.c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (theirs == INVALID_HANDLE_VALUE) {
    CloseHandle(ours);
    return false;
  }
  return true;
}

}  // namespace

std::variant<std::unique_ptr<EngineChild>, std::string> start_engine_child(const EngineCommand& command) {
  HANDLE in_ours = nullptr, in_theirs = nullptr, out_ours = nullptr, out_theirs = nullptr;
  if (!make_pipe(true, in_ours, in_theirs)) return win::error_text(GetLastError());
  if (!make_pipe(false, out_ours, out_theirs)) {
    const std::string error = win::error_text(GetLastError());
    CloseHandle(in_ours);
    CloseHandle(in_theirs);
    return error;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_error = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                  OPEN_EXISTING, 0, nullptr);
  auto close_all = [&] {
    for (HANDLE h : {in_ours, in_theirs, out_ours, out_theirs, null_error})
      if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  };

  HANDLE inherited[3] = {in_theirs, out_theirs, null_error};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> memory(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory.data());
  InitializeProcThreadAttributeList(attributes, 1, 0, &size);
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited), nullptr,
                            nullptr);

  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

  std::wstring line = win::quote_argument(command.program.native()) + L" " + win::quote_argument(command.script.native());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_theirs;
  startup.StartupInfo.hStdOutput = out_theirs;
  startup.StartupInfo.hStdError = null_error;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  const std::wstring workdir = command.workdir.native();
  const BOOL created = CreateProcessW(command.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      workdir.empty() ? nullptr : workdir.c_str(), &startup.StartupInfo, &process);
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!created) {
    close_all();
    if (job != nullptr) CloseHandle(job);
    return win::error_text(error);
  }
  if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  for (HANDLE h : {in_theirs, out_theirs, null_error})
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (job != nullptr) {
    std::lock_guard lock(jobs_mutex);
    jobs()[process.dwProcessId] = job;
  }
  return std::unique_ptr<EngineChild>(
      std::make_unique<WindowsEngineChild>(process.hProcess, process.dwProcessId, in_ours, out_ours));
}

std::filesystem::path engine_program(const std::filesystem::path& folder) { return folder / L"bin" / L"luajit.exe"; }

void kill_pid(int64_t pid) {
  // taskkill, by the system's own path, for the tree; then the job, which reaches what
  // taskkill missed.
  wchar_t folder[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) {
    const std::filesystem::path taskkill = std::filesystem::path(std::wstring(folder, length)) / L"taskkill.exe";
    win::run_hidden(taskkill, {L"/T", L"/F", L"/PID", std::to_wstring(pid)}, std::chrono::seconds(5));
  }
  std::lock_guard lock(jobs_mutex);
  if (auto it = jobs().find(pid); it != jobs().end()) TerminateJobObject(it->second, 1);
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
