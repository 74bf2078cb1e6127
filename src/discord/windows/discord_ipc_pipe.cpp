// The endpoint on Windows: the named pipes \\.\pipe\discord-ipc-0 to -9, opened for overlapped
// I/O so that every read and write waits at most until the exchange's deadline.
#include <windows.h>

#include <string>

#include "core/windows/wide.h"
#include "discord/discord_ipc.h"

namespace wm::discord {

namespace {

// Gives 0 once the deadline has passed, which turns a wait into a mere check. The cap of one
// minute keeps the value inside a DWORD and well away from INFINITE.
DWORD remaining_ms(Pipe::Deadline deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() <= 0 ? 0 : static_cast<DWORD>(std::min<int64_t>(left.count(), 60'000));
}

// Owns both handles. The one event serves reads and writes alike, so only one transfer may be
// under way at a time.
class NamedPipe final : public Pipe {
 public:
  NamedPipe(HANDLE pipe, HANDLE event) : pipe_(pipe), event_(event) {}
  ~NamedPipe() override {
    CloseHandle(pipe_);
    CloseHandle(event_);
  }

  bool write_all(std::string_view bytes, Deadline deadline, std::string& error) override {
    while (!bytes.empty()) {
      DWORD done = 0;
      // The cast is there because transfer takes one pointer type for both directions; when
      // writing, the bytes are only read.
      if (!transfer(false, const_cast<char*>(bytes.data()), bytes.size(), deadline, done, error))
        return false;
      bytes.remove_prefix(done);
    }
    return true;
  }

  bool read_exact(char* out, size_t count, Deadline deadline, std::string& error) override {
    while (count > 0) {
      DWORD done = 0;
      if (!transfer(true, out, count, deadline, done, error)) return false;
      // At least one byte was asked for, so a read that succeeds with none is taken as the end of
      // the connection.
      if (done == 0) {
        error = "Discord closed the connection";
        return false;
      }
      out += done;
      count -= done;
    }
    return true;
  }

 private:
  // One overlapped read or write, waited for until the deadline; cancelled and finished before
  // returning, so the buffer is never written after this returns.
  bool transfer(bool reading, char* data, size_t size, Deadline deadline, DWORD& done, std::string& error) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    // The event is manual-reset and stays signalled after a finished transfer until it is cleared.
    ResetEvent(event_);
    // Moves at most 1 MiB at a time, which fits a DWORD; the callers loop for the rest. For
    // example, 1,500,000 bytes go as 1,048,576 and then 451,424 if both transfers complete in
    // full.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1 << 20));
    const BOOL started = reading ? ReadFile(pipe_, data, chunk, nullptr, &overlapped)
                                 : WriteFile(pipe_, data, chunk, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING) return failed(GetLastError(), error);
    if (WaitForSingleObject(event_, remaining_ms(deadline)) != WAIT_OBJECT_0) {
      CancelIoEx(pipe_, &overlapped);
      // TRUE waits until the cancelled operation has really ended, since the system may use the
      // OVERLAPPED on this stack frame until then. A transfer that completes just as it is
      // cancelled still counts as timed out.
      GetOverlappedResult(pipe_, &overlapped, &done, TRUE);
      error = "Discord did not answer in time";
      return false;
    }
    if (!GetOverlappedResult(pipe_, &overlapped, &done, FALSE)) {
      // A message-mode server's longer message: what fitted has arrived, the rest follows.
      if (GetLastError() == ERROR_MORE_DATA) return true;
      return failed(GetLastError(), error);
    }
    return true;
  }

  // Returns false in every case so that transfer can return the call directly. The three codes for
  // a vanished peer get the same text as an empty read.
  static bool failed(DWORD code, std::string& error) {
    if (code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_NO_DATA)
      error = "Discord closed the connection";
    else
      error = win::error_text(code);
    return false;
  }

  HANDLE pipe_;
  HANDLE event_;
};

HANDLE open_pipe(const std::wstring& name, Pipe::Deadline deadline, DWORD& error) {
  for (;;) {
    const HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    error = GetLastError();
    // Every instance busy: wait for one within the deadline, then try again.
    if (error != ERROR_PIPE_BUSY) return INVALID_HANDLE_VALUE;
    // Zero has to be caught before the call, because WaitNamedPipeW takes it as the server's
    // default wait, not as no wait. A successful wait reserves nothing: another program can take
    // the free instance first, hence the loop.
    const DWORD wait = remaining_ms(deadline);
    if (wait == 0 || !WaitNamedPipeW(name.c_str(), wait)) return INVALID_HANDLE_VALUE;
  }
}

}  // namespace

Connector system_connector() {
  return [](Pipe::Deadline deadline, std::string& error) -> std::unique_ptr<Pipe> {
    DWORD last = ERROR_FILE_NOT_FOUND;
    for (int number = 0; number <= 9; ++number) {
      const std::wstring name = L"\\\\.\\pipe\\discord-ipc-" + std::to_wstring(number);
      const HANDLE pipe = open_pipe(name, deadline, last);
      // Each failure overwrites last, so the text reported is that of the highest number tried.
      if (pipe == INVALID_HANDLE_VALUE) continue;
      const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (event == nullptr) {
        last = GetLastError();
        CloseHandle(pipe);
        break;
      }
      // From here the NamedPipe closes both handles; until now they had to be closed by hand.
      return std::make_unique<NamedPipe>(pipe, event);
    }
    error = win::error_text(last);
    return nullptr;
  };
}

}  // namespace wm::discord
