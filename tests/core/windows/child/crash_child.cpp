// A program that installs the crash hook and then faults the way its argument names: the crash
// hook's test runs it with APPDATA pointed at a folder of its own.
#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "core/crash_log.h"

namespace {

// Never true: it keeps the compiler from seeing the recursion as endless and folding it away.
volatile bool stop_recursing = false;

int recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (stop_recursing) return frame[0];
  return recurse(depth + 1) + frame[0];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  wm::install_crash_hook();
  const std::wstring what = argv[1];
  if (what == L"access") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (what == L"overflow") {
    return recurse(0);
  } else if (what == L"throw") {
    throw std::runtime_error("the child gave up");
  }
  return 0;
}
