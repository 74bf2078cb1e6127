// Faults on request, for the end-to-end tests of the crash log. Compiled in only with
// WICKMERE_TEST_FAULTS; otherwise every call does nothing.
#pragma once

#include "shell/app.h"

namespace wm {

// With WICKMERE_TEST_FAULT=overflow, overflows the calling thread's stack; with thread-segv,
// writes through a bad pointer on a thread of its own; with pool-overflow, overflows the stack
// of a thread of the app's blocking pool. The main page's first window_show_main calls it, by
// when the web engine has long started.
void run_test_fault(shell::App& app);

}  // namespace wm
