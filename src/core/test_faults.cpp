#include "core/test_faults.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/crash_log.h"

namespace wm {

#ifdef WICKMERE_TEST_FAULTS
namespace {

volatile bool keep_going = true;

// Not a tail call and not foldable: every level keeps a page of its own on the stack.
[[gnu::noinline]] int descend(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (!keep_going) return page[0];
  return descend(depth + 1) + page[0];
}

[[gnu::noinline]] void write_through(volatile int* p) { *p = 7; }

}  // namespace

void run_test_fault(shell::App& app) {
  const char* f = std::getenv("WICKMERE_TEST_FAULT");
  if (f == nullptr) return;
  if (std::strcmp(f, "overflow") == 0) (void)descend(0);
  if (std::strcmp(f, "thread-segv") == 0)
    std::thread([] {
      use_fault_signal_stack();
      write_through(reinterpret_cast<volatile int*>(std::strtoul("16", nullptr, 10)));
    }).join();
  if (std::strcmp(f, "pool-overflow") == 0) app.spawn_blocking([] { (void)descend(0); });
}
#else
void run_test_fault(shell::App&) {}
#endif

}  // namespace wm
