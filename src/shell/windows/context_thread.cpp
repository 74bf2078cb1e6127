#include "shell/windows/context_thread.h"

#include <windows.h>

#include <exception>
#include <string>

#include "core/crash_log.h"
#include "core/thread_name.h"
#include "core/windows/wide.h"

namespace wm::shell {

namespace {

struct Job {
  std::string name;
  const std::function<void()>* work = nullptr;
  bool faulted = false;
};

DWORD WINAPI context_thread(void* arg) {
  auto* job = static_cast<Job*>(arg);
  // Named from inside: a name set by the creator could arrive after the work has begun.
  name_this_thread(job->name);
  // A stack overflow while the context is built still reaches the crash log.
  FaultSignalStack signal_stack;
  try {
    (*job->work)();
  } catch (...) {
    report_fault(std::current_exception());
    job->faulted = true;
  }
  return 0;
}

}  // namespace

bool run_on_context_thread(std::string_view name, const std::function<void()>& work, size_t stack_bytes) {
  Job job{std::string(name), &work, false};
  // A reservation, not a commitment: the pages are taken only as the stack grows.
  HANDLE thread =
      CreateThread(nullptr, stack_bytes, context_thread, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) fault("unable to create thread with 8MiB stack: " + win::error_text(GetLastError()));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return !job.faulted;
}

}  // namespace wm::shell
