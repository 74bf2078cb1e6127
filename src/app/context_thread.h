// The thread the application context is built on: 8 MiB of stack and a name of its own, while
// the starting thread waits. Each system starts it its own way (linux/, windows/).
#pragma once

#include <functional>

namespace wm {

// Runs work on the context thread and waits for it. A fault inside work is logged on that
// thread and answered as false; a thread that cannot be started is a fault of its own.
bool run_on_context_thread(const std::function<void()>& work);

}  // namespace wm
