/*
 * Starts a program, waits for it up to a limit and hands back its standard output and exit code.
 * run_hidden builds the pipes, the handle list and the job, starts the child suspended, puts it in
 * the job and lets it run. Two threads then empty the pipes while the calling thread waits for the
 * process. Ending the job closes the write ends still open in it, which lets the threads finish
 * and be joined.
 */
#include "core/windows/hidden_process.h"

#include <windows.h>

#include <thread>

#include "core/windows/wide.h"

namespace wm::win {

namespace {

// Owns one Win32 handle and closes it once; null and INVALID_HANDLE_VALUE, which different calls
// use for failure, both count as empty.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  // For calls that fill in a handle: it overwrites without closing, so the Handle must be empty.
  HANDLE* out() { return &h_; }
  void reset() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Reads until the last write end is closed and ReadFile fails. With a null into the bytes are
// dropped but still read, so the child cannot block on a full pipe.
void drain(HANDLE pipe, std::string* into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    if (into != nullptr) into->append(buffer, got);
  }
}

}  // namespace

std::wstring quote_argument(std::wstring_view argument) {
  // An empty argument is quoted too, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped; elsewhere they stand.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');  // before the closing quote
  out += L'"';
  return out;
}

std::string oem_to_utf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const UINT page = GetOEMCP();
  // The first call measures, the second converts; bytes that cannot be measured are handed back
  // unchanged.
  const int length = MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return std::string(bytes);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  return narrow(wide);
}

std::filesystem::path windows_powershell() {
  wchar_t folder[MAX_PATH + 1];
  // A result above MAX_PATH is the size needed, not a length, so the fixed folder is used instead.
  const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
  const std::wstring windows =
      length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : L"C:\\Windows";
  return std::filesystem::path(windows) / L"System32" / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
}

HiddenRun run_hidden(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                     std::chrono::milliseconds limit) {
  HiddenRun run;
  // Used only before started is set, so the caller sees started false together with the step that
  // failed.
  auto fail = [&run](const char* step) {
    run.error = std::string(step) + ": " + error_text(GetLastError());
    return run;
  };
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle out_read, out_write, err_read, err_write, null_input;
  if (!CreatePipe(out_read.out(), out_write.out(), &inheritable, 0)) return fail("output pipe");
  if (!CreatePipe(err_read.out(), err_write.out(), &inheritable, 0)) return fail("error pipe");
  // CreatePipe made both ends inheritable, but the read ends stay ours.
  SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
  *null_input.out() = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                  OPEN_EXISTING, 0, nullptr);
  if (null_input.get() == INVALID_HANDLE_VALUE) return fail("input");

  // Only these three handles reach the child, whatever else this process has open.
  HANDLE inherited[3] = {null_input.get(), out_write.get(), err_write.get()};
  SIZE_T size = 0;
  // This first call is expected to fail: it only reports the size the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes_memory(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes_memory.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return fail("attributes");
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited),
                            nullptr, nullptr);

  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) {
    DeleteProcThreadAttributeList(attributes);
    return fail("job");
  }
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));

  std::wstring command = quote_argument(program.native());
  for (const auto& argument : arguments) command += L" " + quote_argument(argument);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = null_input.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err_write.get();
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so nothing it starts can escape the job.
  const BOOL created = CreateProcessW(
      program.c_str(), command.data(), nullptr, nullptr, TRUE,
      CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
      nullptr, nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  if (!created) return fail("start");
  Handle process_handle(process.hProcess), thread_handle(process.hThread);
  if (!AssignProcessToJobObject(job.get(), process.hProcess)) {
    // The child is not in the job, so closing the job would not end it; still suspended, it has
    // run nothing.
    TerminateProcess(process.hProcess, 1);
    return fail("job");
  }
  run.started = true;
  ResumeThread(process.hThread);
  // The child holds the write ends now: ours are closed, so the reads end when the child's do.
  out_write.reset();
  err_write.reset();
  null_input.reset();

  // The threads use the raw read handles and run.output, so both must be joined before those go
  // away.
  std::thread output_reader(drain, out_read.get(), &run.output);
  std::thread error_reader(drain, err_read.get(), nullptr);
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    // error stays empty on a timeout: timed_out is the only sign of it, and exit_code is then
    // normally the 1 given here.
    run.timed_out = true;
    TerminateJobObject(job.get(), 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  run.exit_code = code;
  // A process it left behind could keep the pipes open: the job ends them all first.
  TerminateJobObject(job.get(), 0);
  output_reader.join();
  error_reader.join();
  return run;
}

}  // namespace wm::win
