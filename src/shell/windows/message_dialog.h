// The shell's message dialog on Windows, for `plugin:dialog|message` {message, title?, kind?:
// "info"|"warning"|"error", okLabel?, cancelLabel?}: true when confirmed; with a cancel label,
// false when refused or closed. The labels need the common controls of the program's manifest
// (a task dialog); without them the system's message box shows its own OK and Cancel.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace wm::shell {

struct MessageRequest {
  std::string message;
  std::string title;
  std::string kind = "info";
  std::optional<std::string> ok_label, cancel_label;
};

// None when the arguments carry no message text.
std::optional<MessageRequest> message_request(const nlohmann::json& args);

// Shows the message, owned by owner (a window of the window system, or none), and waits.
bool show_message(const MessageRequest& request, void* owner = nullptr);

}  // namespace wm::shell
