// The price check's commands: trade search, the trade reference lists and the clipboard text.
#pragma once

#include <chrono>
#include <string>

#include "core/commands.h"

namespace wm {

void register_price_check_commands(CommandTable& table);

namespace price_check {
// Reads the clipboard on the main loop and waits for it at most `limit` (any thread but the
// main one). The error is the command's full text.
Answer read_clipboard(shell::App& app, std::chrono::milliseconds limit);
}  // namespace price_check

}  // namespace wm
