#include "shell/context.h"

namespace wm::shell {

Context build_context() {
  Context context;
  return context;
}

}  // namespace wm::shell
