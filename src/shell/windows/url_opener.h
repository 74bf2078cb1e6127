// The URL opener's launcher on Windows: an address that passed the opener's scope goes to the
// handler Windows has registered for its scheme (ShellExecuteExW with the "open" verb), the same
// way the system opens it from anywhere else.
#pragma once

#include <string>

#include "core/app.h"

namespace wm::shell {

// Opens url with its scheme's handler. It is checked again first (url_safe_to_open, and no
// quote): the handler gets the address inside its registered command line, where a space, a
// control character or a quote could make that line say something else.
Status open_with_default_handler(const std::string& url);

}  // namespace wm::shell
