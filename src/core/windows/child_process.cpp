#include "core/windows/child_process.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"

namespace wm::win {

namespace {

DWORD remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  // Rounded up, so that a wait never ends just short of the deadline and spins.
  return static_cast<DWORD>(std::min<int64_t>(left + 1, 60'000));
}

class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() {
    if (h_) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (h_) CloseHandle(h_);
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HANDLE h_;
};

// A pipe whose host end is overlapped and not inheritable, and whose child end is a plain,
// inheritable handle. Named, because anonymous pipes can't do overlapped I/O.
std::string make_pipe(bool host_reads, Handle& host, Handle& child) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\wickmere-child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter.fetch_add(1));
  const DWORD direction = host_reads ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND;
  Handle server(CreateNamedPipeW(name.c_str(),
                                 direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 1, 65536, 65536, 0, nullptr));
  if (!server) return error_text(GetLastError());
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const DWORD access =
      host_reads ? GENERIC_WRITE | FILE_READ_ATTRIBUTES : GENERIC_READ | FILE_WRITE_ATTRIBUTES;
  Handle client(CreateFileW(name.c_str(), access, 0, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!client) return error_text(GetLastError());
  host.reset(server.release());
  child.reset(client.release());
  return {};
}

std::unique_ptr<OverlappedPipe> overlapped(Handle& end) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) return nullptr;
  return std::make_unique<OverlappedPipe>(end.release(), event);
}

}  // namespace

OverlappedPipe::OverlappedPipe(void* handle, void* event) : handle_(handle), event_(event) {}

OverlappedPipe::~OverlappedPipe() {
  CloseHandle(handle_);
  CloseHandle(event_);
}

OverlappedPipe::Io OverlappedPipe::write_all(std::string_view bytes, Clock::time_point deadline) {
  Io total;
  while (!bytes.empty()) {
    Io one = transfer(false, const_cast<char*>(bytes.data()), bytes.size(), deadline);
    if (one.status != Io::Done) return one;
    bytes.remove_prefix(one.count);
    total.count += one.count;
  }
  return total;
}

OverlappedPipe::Io OverlappedPipe::read_some(char* out, size_t size, Clock::time_point deadline) {
  return transfer(true, out, size, deadline);
}

// One overlapped read or write, waited for until the deadline; cancelled and finished before
// returning, so the buffer is never touched after this returns.
OverlappedPipe::Io OverlappedPipe::transfer(bool reading, char* data, size_t size,
                                            Clock::time_point deadline) {
  Io io;
  OVERLAPPED ov{};
  ov.hEvent = event_;
  ResetEvent(event_);
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
  const BOOL started =
      reading ? ReadFile(handle_, data, chunk, nullptr, &ov) : WriteFile(handle_, data, chunk, nullptr, &ov);
  DWORD done = 0;
  DWORD code = started ? ERROR_SUCCESS : GetLastError();
  if (code == ERROR_IO_PENDING) {
    if (WaitForSingleObject(event_, remaining_ms(deadline)) != WAIT_OBJECT_0) {
      CancelIoEx(handle_, &ov);
      // What arrived before the cancel still counts.
      if (GetOverlappedResult(handle_, &ov, &done, TRUE) && done > 0) {
        io.count = done;
        return io;
      }
      io.status = Io::TimedOut;
      return io;
    }
    code = ERROR_SUCCESS;
  }
  if (code == ERROR_SUCCESS && !GetOverlappedResult(handle_, &ov, &done, FALSE)) code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED ||
      (reading && code == ERROR_HANDLE_EOF)) {
    if (reading) {
      io.status = Io::Eof;
      return io;
    }
  }
  if (code != ERROR_SUCCESS) {
    io.status = Io::Failed;
    io.error = error_text(code);
    return io;
  }
  io.count = done;
  if (reading && done == 0) io.status = Io::Eof;
  return io;
}

PipedChild::PipedChild(void* process, uint32_t pid, void* job, std::unique_ptr<OverlappedPipe> input,
                       std::unique_ptr<OverlappedPipe> output)
    : process_(process), pid_(pid), job_(job), input_(std::move(input)), output_(std::move(output)) {}

PipedChild::~PipedChild() {
  input_.reset();
  output_.reset();
  close_job();
  CloseHandle(process_);
}

bool PipedChild::running() { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

void PipedChild::wait() { WaitForSingleObject(process_, INFINITE); }

void PipedChild::terminate() { TerminateProcess(process_, 1); }

bool PipedChild::terminate_job() { return job_ && TerminateJobObject(job_, 1); }

void PipedChild::close_job() {
  if (job_) CloseHandle(job_);
  job_ = nullptr;
}

std::variant<std::unique_ptr<PipedChild>, std::string> start_piped_child(const ChildCommand& command) {
  Handle host_in, child_in, host_out, child_out;
  if (auto error = make_pipe(false, host_in, child_in); !error.empty()) return error;
  if (auto error = make_pipe(true, host_out, child_out); !error.empty()) return error;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle null_device(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr));
  if (!null_device) return error_text(GetLastError());

  // Only these three handles reach the child, whatever else of the host is inheritable.
  HANDLE inherited[3] = {child_in.get(), child_out.get(), null_device.get()};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return error_text(GetLastError());
  struct ListGuard {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListGuard() { DeleteProcThreadAttributeList(list); }
  } guard{attributes};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 sizeof inherited, nullptr, nullptr))
    return error_text(GetLastError());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_in.get();
  startup.StartupInfo.hStdOutput = child_out.get();
  startup.StartupInfo.hStdError = null_device.get();
  startup.lpAttributeList = attributes;

  const std::wstring program = command.program.native();
  std::wstring line = quote_argument(program);
  for (const auto& argument : command.arguments) line += L" " + quote_argument(argument);
  const std::wstring workdir = command.workdir.native();
  // Suspended until it is in its job, so that nothing it starts escapes the job.
  const DWORD flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT |
                      (command.in_job ? CREATE_SUSPENDED : 0);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      workdir.empty() ? nullptr : workdir.c_str(), &startup.StartupInfo, &info))
    return error_text(GetLastError());
  Handle process(info.hProcess), thread(info.hThread);

  Handle job;
  if (command.in_job) {
    job.reset(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    const bool in_job =
        job &&
        SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
        AssignProcessToJobObject(job.get(), process.get());
    // Without a job the child still runs; it is then ended by its process id alone.
    if (!in_job) job.reset();
    ResumeThread(thread.get());
  }

  auto input = overlapped(host_in);
  auto output = overlapped(host_out);
  if (!input || !output) {
    const std::string error = error_text(GetLastError());
    if (job) TerminateJobObject(job.get(), 1);
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    return error;
  }
  return std::make_unique<PipedChild>(process.release(), static_cast<uint32_t>(info.dwProcessId),
                                      job.release(), std::move(input), std::move(output));
}

std::filesystem::path system_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(n);
  }
}

void run_system_program(std::wstring_view name, const std::vector<std::wstring>& arguments) {
  const std::wstring program = (system_folder() / std::wstring(name)).native();
  std::wstring line = quote_argument(program);
  for (const auto& argument : arguments) line += L" " + quote_argument(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &info))
    return;
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

}  // namespace wm::win
