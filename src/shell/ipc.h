// The call that travels from a page to the host, and its one answer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace wm::shell {

using json = nlohmann::json;

// A command's answer: a JSON value (null when there is nothing to answer) or an error text.
struct Answer {
  bool ok = true;
  json value;         // when ok
  std::string error;  // when !ok

  static Answer success(json v = nullptr) { return {true, std::move(v), {}}; }
  static Answer failure(std::string text) { return {false, nullptr, std::move(text)}; }

  // The reply text the page receives: {"ok": value} or {"error": "text"}.
  std::string to_reply_text() const {
    json j = json::object();
    if (ok)
      j["ok"] = value;
    else
      j["error"] = error;
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
  }
};

// Answers a call. The shell guarantees the page sees at most one answer; callers must still
// call it exactly once. Safe to call from any thread: the shell moves delivery to the main loop.
using Reply = std::function<void(Answer)>;

// One call from a page: a host command or a shell op ("plugin:<area>|<op>").
struct Call {
  std::string name;
  json args = json::object();  // the argument object
  bool bytes_payload = false;  // the page sent raw bytes instead of an object
  std::string window_label;    // the calling window
  std::string webview_label;   // the calling web view (same as the window here)
  Reply reply;
};

}  // namespace wm::shell
