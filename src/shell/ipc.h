// The call that travels from a page to the host, and its one answer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

// Page -> host: every call goes through the WebKit script message handler "ipc" (with reply)
// of the calling web view's user content manager:
//
//   const reply = await window.webkit.messageHandlers.ipc.postMessage(
//     JSON.stringify({ cmd: "store_get", args: { key: "TALLOWMARK_THEME_V1" } }));
//   // reply is a JSON text: {"ok": <value>} or {"error": "<text>"}
//
// `cmd` is a host command name or a shell op "plugin:<area>|<op>". A body that is not a JSON
// object with a text `cmd` is answered {"error": ...} and never reaches a handler. A call whose
// `args` is an array of numbers instead of an object is a bytes payload.
//
// Host -> page: the host calls the page's bridge function with one message argument, through
// webkit_web_view_call_async_javascript_function (never by building script text):
//
//   window.__WICKMERE_BRIDGE__.deliver(message)
//
// where message is one of
//   { kind: "event",   event: "<name>", payload: <json>, target: "<label>" }
//   { kind: "channel", id: <number>, message: <json> }
//
// Events: "plugin:event|listen" {event, target?} registers the calling window for the event and
// answers a listener id; "plugin:event|unlisten" {event, eventId} drops it. "plugin:event|emit"
// {event, payload} reaches every window that listens (the sender included); "emit_to" {target,
// event, payload} only the window with that label. Delivery is queued until the page's bridge
// has said it is ready ("plugin:event|ready", which every own page may call whatever its
// window's grants), so nothing sent during a page load is lost. A new document starts unready
// and without listeners. An emitted event carries no `target`; one sent with emit_to, and a
// window's own events below, carry the label of the window they are for.
// Window events for the page's own window are named "shell://moved" {x, y},
// "shell://resized" {width, height}, "shell://focus", "shell://blur",
// "shell://scale-change" {scaleFactor}, and drag and drop "shell://drag-enter",
// "shell://drag-over", "shell://drag-leave", "shell://drag-drop" with {paths: [...],
// position: {x, y}} (leave has no paths).
//
// Channels: an argument {"__channel__": <id>} names a page-side callback; the host sends each
// message of that channel as a "channel" delivery with the same id.
namespace wm::shell {

// Insertion-ordered: records that cross to the page keep the key order they were built in.
using json = nlohmann::ordered_json;

// A command's answer: a JSON value (null when there is nothing to answer) or an error text.
struct Answer {
  bool ok = true;
  json value;         // when ok
  std::string error;  // when !ok
  // When ok, the value already written as JSON text instead (value is then null): for answers of
  // many megabytes, such as a byte array, which as a json value take 16 bytes per element.
  std::shared_ptr<const std::string> value_text;

  static Answer success(json v = nullptr) { return {true, std::move(v), {}, nullptr}; }
  static Answer failure(std::string text) { return {false, nullptr, std::move(text), nullptr}; }
  // text must be one well-formed JSON value.
  static Answer success_text(std::string text) {
    return {true, nullptr, {}, std::make_shared<const std::string>(std::move(text))};
  }

  // The value, read back from value_text when the answer carries one.
  json parsed_value() const { return value_text ? json::parse(*value_text) : value; }

  // The reply text the page receives: {"ok": value} or {"error": "text"}.
  std::string to_reply_text() const {
    if (ok && value_text) {
      std::string reply;
      reply.reserve(value_text->size() + 8);
      reply.append("{\"ok\":").append(*value_text).append("}");
      return reply;
    }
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
