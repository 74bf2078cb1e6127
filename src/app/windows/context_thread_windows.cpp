/*
 * Hands the work to the shell's thread runner with the shared name and stack size.
 */
#include "app/context_thread.h"

#include "app/startup.h"
#include "shell/windows/context_thread.h"

namespace wm {

bool run_on_context_thread(const std::function<void()>& work) {
  return shell::run_on_context_thread(kContextThreadName, work, kContextThreadStack);
}

}  // namespace wm
