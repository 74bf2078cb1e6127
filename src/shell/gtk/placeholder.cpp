/*
 * Defines make_builder to return null, so a caller gets no Builder.
 */
#include "shell/app.h"

namespace wm::shell {

std::unique_ptr<Builder> make_builder() { return nullptr; }

}  // namespace wm::shell
