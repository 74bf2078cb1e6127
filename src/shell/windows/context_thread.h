// The context thread on Windows: the application context is built on a thread of its own with
// an 8 MiB stack (reserved, as the main thread's is) and a name that says what it does, while
// the starting thread waits for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace wm::shell {

inline constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

// Runs work on a new thread called name with a stack of stack_bytes and waits for it to end.
// False when work ended in a fault, which has then been logged (report_fault) on that thread.
// A thread that cannot be started is a fault: "unable to create thread with 8MiB stack: " and
// the system's reason.
bool run_on_context_thread(std::string_view name, const std::function<void()>& work,
                           size_t stack_bytes = kContextStackBytes);

}  // namespace wm::shell
