/*
 * Starts a child and talks to it over two named pipes with deadlines. start makes the pipes,
 * launches the child suspended with its own ends, joins it to a job and passes the remaining
 * handles to a PipedChild, whose destructor closes them. write_some and read_some both go through
 * transfer, which starts one overlapped operation and waits on event_. They share that event, so
 * only one transfer may run at a time on a PipedChild. Each moves at most 1 MiB, so callers go on
 * from done until they have moved everything.
 */
#include "core/windows/piped_child.h"

#include <windows.h>

#include <atomic>

#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"

namespace wm::win {

namespace {

DWORD remaining_ms(PipedChild::Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - PipedChild::Clock::now());
  if (left.count() <= 0) return 0;
  // duration_cast rounds down, so 1 is added to avoid waking just before the deadline: 250.6 ms
  // left gives 251. Longer waits are cut into slices of a minute and transfer goes round again,
  // which also keeps the value clear of INFINITE.
  return left.count() > 60'000 ? 60'000 : static_cast<DWORD>(left.count()) + 1;
}

// Nulls the handle as well, so a second close does nothing and transfer sees the pipe as closed.
void close_handle(void*& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

// The errors that mean the other end is gone, reported as Closed rather than Failed.
bool closed_pipe(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

// One overlapped transfer, finished (or cancelled) before it returns.
PipedChild::Io transfer(HANDLE pipe, HANDLE event, bool reading, char* data, size_t size,
                        PipedChild::Clock::time_point deadline, size_t& done, std::string& error) {
  if (pipe == nullptr) {
    error = "the pipe is closed";
    return PipedChild::Io::Failed;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  ResetEvent(event);
  DWORD moved = 0;
  const auto chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
  const BOOL started = reading ? ReadFile(pipe, data, chunk, nullptr, &overlapped)
                               : WriteFile(pipe, data, chunk, nullptr, &overlapped);
  done = 0;
  // An operation that finishes at once signals the event too, so it takes the same wait below as a
  // pending one.
  if (!started && GetLastError() != ERROR_IO_PENDING) {
    const DWORD code = GetLastError();
    if (closed_pipe(code)) return PipedChild::Io::Closed;
    error = error_text(code);
    return PipedChild::Io::Failed;
  }
  for (;;) {
    if (WaitForSingleObject(event, remaining_ms(deadline)) == WAIT_OBJECT_0) break;
    // A wait may end early because of the slices or the rounding; only the deadline itself stops
    // the transfer.
    if (PipedChild::Clock::now() < deadline) continue;
    CancelIoEx(pipe, &overlapped);
    // Waits for the cancelled operation to settle, because the system may use overlapped and data
    // until then. Bytes that got through before the cancel are reported as Done, so the caller
    // does not lose count of them.
    GetOverlappedResult(pipe, &overlapped, &moved, TRUE);
    done = moved;
    return moved > 0 ? PipedChild::Io::Done : PipedChild::Io::Timeout;
  }
  if (!GetOverlappedResult(pipe, &overlapped, &moved, FALSE)) {
    const DWORD code = GetLastError();
    if (closed_pipe(code)) return PipedChild::Io::Closed;
    error = error_text(code);
    return PipedChild::Io::Failed;
  }
  done = moved;
  return PipedChild::Io::Done;
}

// A pipe whose server end (ours) is overlapped and whose client end (the child's) is inheritable.
bool make_pipe(bool child_reads, HANDLE& ours, HANDLE& theirs) {
  // Process id and counter keep the names apart, such as wickmere-child-4312-0 and then
  // wickmere-child-4312-1. The pipes are named because CreatePipe cannot make overlapped ends.
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\wickmere-child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++);
  // Fails when the name is already taken, instead of adding an instance to a pipe made elsewhere.
  ours = CreateNamedPipeW(name.c_str(),
                          (child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
                              FILE_FLAG_FIRST_PIPE_INSTANCE,
                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                          65536, 65536, 0, nullptr);
  if (ours == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Opening the client end connects the pipe, so no ConnectNamedPipe call is needed.
  theirs = CreateFileW(name.c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0, &inheritable,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (theirs == INVALID_HANDLE_VALUE) {
    CloseHandle(ours);
    return false;
  }
  return true;
}

}  // namespace

std::variant<std::unique_ptr<PipedChild>, std::string> PipedChild::start(
    const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
    const std::filesystem::path& workdir) {
  HANDLE in_ours = nullptr, in_theirs = nullptr, out_ours = nullptr, out_theirs = nullptr;
  if (!make_pipe(true, in_ours, in_theirs)) return error_text(GetLastError());
  if (!make_pipe(false, out_ours, out_theirs)) {
    const std::string error = error_text(GetLastError());
    CloseHandle(in_ours);
    CloseHandle(in_theirs);
    return error;
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_error = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                  OPEN_EXISTING, 0, nullptr);
  // Our copies of the child's ends must go whether or not it started: a write end left open here
  // would keep read_some from ever returning Closed.
  auto close_theirs = [&] {
    for (HANDLE h : {in_theirs, out_theirs, null_error})
      if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  };

  // Only these three handles reach the child, whatever else this process has open.
  HANDLE inherited[3] = {in_theirs, out_theirs, null_error};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> memory(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory.data());
  InitializeProcThreadAttributeList(attributes, 1, 0, &size);
  // The list keeps a pointer to inherited, which must therefore live until the list is deleted.
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited),
                            nullptr, nullptr);

  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr)
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

  std::wstring line = quote_argument(program.native());
  for (const auto& argument : arguments) line += L" " + quote_argument(argument);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_theirs;
  startup.StartupInfo.hStdOutput = out_theirs;
  startup.StartupInfo.hStdError = null_error;
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  const std::wstring folder = workdir.native();
  // Suspended until it is in the job, so nothing it starts can escape the job.
  const BOOL created =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process);
  // Saved before the clean-up calls below, which may change it.
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  close_theirs();
  if (!created) {
    CloseHandle(in_ours);
    CloseHandle(out_ours);
    if (job != nullptr) CloseHandle(job);
    return error_text(error);
  }
  // Without a job the child still runs, and terminate then ends only the child itself.
  if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  std::unique_ptr<PipedChild> child(new PipedChild());
  child->process_ = process.hProcess;
  child->pid_ = process.dwProcessId;
  child->job_ = job;
  child->input_ = in_ours;
  child->output_ = out_ours;
  // Manual reset: the signal stays until transfer resets it for the next operation.
  child->event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return child;
}

PipedChild::~PipedChild() {
  close_handle(input_);
  close_handle(output_);
  close_handle(event_);
  close_handle(job_);
  close_handle(process_);
}

PipedChild::Io PipedChild::write_some(std::string_view bytes, Clock::time_point deadline, size_t& done,
                                      std::string& error) {
  // transfer takes a writable pointer because it also reads. The copy can be local, since transfer
  // returns only once the operation is over.
  std::string copy(bytes.substr(0, std::min<size_t>(bytes.size(), 1u << 20)));
  return transfer(input_, event_, false, copy.data(), copy.size(), deadline, done, error);
}

PipedChild::Io PipedChild::read_some(char* buffer, size_t size, Clock::time_point deadline, size_t& done,
                                     std::string& error) {
  return transfer(output_, event_, true, buffer, size, deadline, done, error);
}

// The child sees the end of its input; a later write_some returns Failed.
void PipedChild::close_input() { close_handle(input_); }

bool PipedChild::running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

void PipedChild::terminate() {
  if (job_ != nullptr)
    TerminateJobObject(job_, 1);
  else
    TerminateProcess(process_, 1);
}

// Has no deadline, so call it when the child is known to be ending, as after terminate.
void PipedChild::wait() { WaitForSingleObject(process_, INFINITE); }

}  // namespace wm::win
