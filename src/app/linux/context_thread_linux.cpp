/*
 * Runs work on a thread with a large stack and blocks until it ends; a ContextJob on the caller's
 * stack carries the work in and the verdict out, which needs the join before returning.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <string>

#include "app/startup.h"
#include "core/crash_log.h"

namespace wm {
namespace {

struct ContextJob {
  const std::function<void()>* work = nullptr;
  bool ok = false;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  // Named from inside: a name set by the creator could arrive after the work has begun.
  pthread_setname_np(pthread_self(), kContextThreadName);
  FaultSignalStack signal_stack;
  // An exception leaving a thread's start function would end the process; caught here, it leaves
  // ok false.
  try {
    (*job->work)();
    job->ok = true;
  } catch (...) {
    report_fault(std::current_exception());
  }
  return nullptr;
}

}  // namespace

bool run_on_context_thread(const std::function<void()>& work) {
  ContextJob job;
  job.work = &work;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread, &job);
  pthread_attr_destroy(&attr);
  // pthread calls return the error number instead of setting errno, so rc itself goes to strerror.
  if (rc != 0) fault(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  return job.ok;
}

}  // namespace wm
