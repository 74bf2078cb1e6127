// The system clipboard as text on Windows (CF_UNICODETEXT), for the shell's clipboard calls.
// Another program may hold the clipboard open for a moment: each call tries again for a short
// while before it answers the failure.
#pragma once

#include <optional>
#include <string>

#include "shell/app.h"

namespace wm::shell {

// Replaces the clipboard's content with text; an error text when it cannot.
std::optional<std::string> write_clipboard_text(const std::string& text);

// The clipboard's text; "the clipboard is empty or holds no text" when it has none.
Result<std::string> read_clipboard_text();

}  // namespace wm::shell
