// The crash hook on Windows: a terminate handler for uncaught exceptions and an unhandled-
// exception filter for processor faults, chained to the filter that was there before. Each
// thread that calls FaultSignalStack keeps a reserve below its stack's guard page, so a stack
// overflow still leaves room to write the log.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "core/crash_log.h"
#include "core/task_faults.h"

namespace wm {

namespace {

std::once_flag installed;
std::terminate_handler previous_terminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
// Set once a fault has been written, so that the abort that follows an uncaught exception does
// not replace its description.
std::atomic<bool> fault_written{false};

// The crash file's path, fixed at installation: the filter may run on an exhausted stack.
wchar_t crash_file[4096];
wchar_t crash_folders[4][4096];  // roaming\Wickmere, ...\logs: made before the file
size_t crash_folder_count = 0;

constexpr ULONG kStackReserve = 64 * 1024;

void append(char* buffer, size_t capacity, size_t& length, const char* text) {
  while (*text != '\0' && length + 1 < capacity) buffer[length++] = *text++;
  buffer[length] = '\0';
}

void append_hex(char* buffer, size_t capacity, size_t& length, uintptr_t value) {
  char digits[2 + sizeof(uintptr_t) * 2 + 1];
  size_t n = 0;
  digits[n++] = '0';
  digits[n++] = 'x';
  bool started = false;
  for (int shift = static_cast<int>(sizeof(uintptr_t) * 8) - 4; shift >= 0; shift -= 4) {
    const unsigned nibble = (value >> shift) & 0xF;
    if (nibble != 0 || started || shift == 0) {
      digits[n++] = "0123456789abcdef"[nibble];
      started = true;
    }
  }
  digits[n] = '\0';
  append(buffer, capacity, length, digits);
}

const char* exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "EXCEPTION_ACCESS_VIOLATION (invalid memory access)";
    case EXCEPTION_STACK_OVERFLOW:
      return "EXCEPTION_STACK_OVERFLOW (stack overflow)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "EXCEPTION_ILLEGAL_INSTRUCTION (illegal instruction)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "EXCEPTION_INT_DIVIDE_BY_ZERO (arithmetic fault)";
    case EXCEPTION_IN_PAGE_ERROR:
      return "EXCEPTION_IN_PAGE_ERROR (bus error)";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "EXCEPTION_DATATYPE_MISALIGNMENT (bus error)";
    default:
      return "unknown exception";
  }
}

void write_all(HANDLE file, const char* text, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file, text, static_cast<DWORD>(size), &written, nullptr) || written == 0) return;
    text += written;
    size -= written;
  }
}

// Only calls that need no heap: the heap may be what broke.
void write_fault_file(const char* message, size_t size) {
  if (crash_file[0] == L'\0') return;
  for (size_t i = 0; i < crash_folder_count; ++i) CreateDirectoryW(crash_folders[i], nullptr);
  const HANDLE file =
      CreateFileW(crash_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  write_all(file, message, size);
  CloseHandle(file);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
  if (!fault_written.exchange(true)) {
    char message[256];
    size_t length = 0;
    message[0] = '\0';
    const EXCEPTION_RECORD* record = info != nullptr ? info->ExceptionRecord : nullptr;
    append(message, sizeof(message), length, "fatal exception ");
    append(message, sizeof(message), length,
           record != nullptr ? exception_name(record->ExceptionCode) : "unknown exception");
    if (record != nullptr) {
      append(message, sizeof(message), length, " at address ");
      append_hex(message, sizeof(message), length, reinterpret_cast<uintptr_t>(record->ExceptionAddress));
    }
    write_fault_file(message, length);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err != nullptr && err != INVALID_HANDLE_VALUE) {
      static const char prefix[] = "Tallowmark crashed: ";
      write_all(err, prefix, sizeof(prefix) - 1);
      write_all(err, message, length);
      write_all(err, "\n", 1);
    }
  }
  if (previous_filter != nullptr) return previous_filter(info);
  return EXCEPTION_CONTINUE_SEARCH;
}

void on_terminate() {
  if (auto error = std::current_exception()) {
    write_crash_log(describe_fault(error));
  } else {
    write_crash_log("terminate called without an active exception");
  }
  fault_written.store(true);
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

void report_task_fault(std::exception_ptr error) { report_fault(error); }

bool copy_path(wchar_t* into, const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.size() >= 4096) return false;
  std::memcpy(into, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return true;
}

}  // namespace

void install_crash_hook() {
  std::call_once(installed, [] {
    if (auto folder = crash_folder()) {
      // The folders from the roaming one down, made one by one when the fault is written.
      const auto logs = *folder;
      const std::filesystem::path chain[] = {logs.parent_path(), logs};
      bool fits = copy_path(crash_file, logs / "crash.txt");
      for (const auto& f : chain) fits = fits && copy_path(crash_folders[crash_folder_count++], f);
      if (!fits) crash_file[0] = L'\0';
    }
    static FaultSignalStack main_stack;
    previous_terminate = std::set_terminate(on_terminate);
    previous_filter = SetUnhandledExceptionFilter(on_unhandled_exception);
    shell::task_fault_reporter.store(report_task_fault);
  });
}

// Libraries on Windows do not replace the filter behind the program's back as they do signal
// handlers on Linux; installing once is enough.
void reinstall_crash_hook() { install_crash_hook(); }

FaultSignalStack::FaultSignalStack() {
  ULONG reserve = kStackReserve;
  active_ = SetThreadStackGuarantee(&reserve) != 0;
}

FaultSignalStack::~FaultSignalStack() = default;

}  // namespace wm
