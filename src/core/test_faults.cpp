#include "core/test_faults.h"

#include <cstdlib>
#include <cstring>
#include <thread>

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

void run_test_fault() {
  const char* f = std::getenv("WICKMERE_TEST_FAULT");
  if (f == nullptr) return;
  if (std::strcmp(f, "overflow") == 0) (void)descend(0);
  if (std::strcmp(f, "thread-segv") == 0)
    std::thread([] {
      write_through(reinterpret_cast<volatile int*>(std::strtoul("16", nullptr, 10)));
    }).join();
}
#else
void run_test_fault() {}
#endif

}  // namespace wm
