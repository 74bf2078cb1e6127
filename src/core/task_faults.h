// Where a worker or blocking pool sends an exception that escaped one of its tasks (the task is
// dropped and the pool keeps running). Start-up points it at the crash log; null drops the error.
#pragma once

#include <atomic>
#include <exception>

namespace wm::shell {

using TaskFaultReporter = void (*)(std::exception_ptr);
inline std::atomic<TaskFaultReporter> task_fault_reporter{nullptr};

}  // namespace wm::shell
