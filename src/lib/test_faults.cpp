#include "lib/test_faults.h"

#include <cstdlib>
#include <cstring>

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

}  // namespace

void test_fault_overflow() {
  const char* f = std::getenv("WICKMERE_TEST_FAULT");
  if (f != nullptr && std::strcmp(f, "overflow") == 0) (void)descend(0);
}
#else
void test_fault_overflow() {}
#endif

}  // namespace wm
