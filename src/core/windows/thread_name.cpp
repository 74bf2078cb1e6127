/*
 * Names the calling thread, as debuggers show it, through SetThreadDescription, and does nothing
 * where kernel32 does not offer it.
 */
#include "core/thread_name.h"

#include <windows.h>

#include "core/windows/wide.h"

namespace wm {

namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Looked up at run time: systems before Windows 10 1607 lack it.
SetDescription set_description() {
  // Looked up once, on the first call, even when several threads race; a null result is kept too.
  static const SetDescription found = [] {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<SetDescription>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  }();
  return found;
}

}  // namespace

void name_this_thread(std::string_view name) {
  if (const SetDescription set = set_description()) set(GetCurrentThread(), win::widen(name).c_str());
}

}  // namespace wm
