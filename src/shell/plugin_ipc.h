// From a page's message to the handler that answers it: the envelope, the permission check
// and the routing to the shell's own areas, the plug-ins and the host's command handler.
// Nothing here knows the web view; the back end hands in the body text and the page's address.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/ipc.h"
#include "shell/permissions.h"

namespace wm::shell {

struct Envelope {
  std::string cmd;
  json args = json::object();
  bool bytes_payload = false;
};

// How deeply a page's message may nest arrays and objects, the envelope itself counted.
inline constexpr std::size_t kMaxEnvelopeDepth = 256;

// Reads the page's JSON text {cmd, args}. Fails with a text for anything that is not an object
// with a text `cmd` and an object (or array of bytes) as `args`, and before anything else for a
// body that nests deeper than kMaxEnvelopeDepth, repeats a key within one object, or starts with
// a byte-order mark.
Result<Envelope> parse_envelope(std::string_view body);

// The call's argument object, or an empty one; never a copy of the arguments.
const json& args_object(const Call& call);

// "plugin:<area>|<op>" -> {area, op}; both empty for anything else.
struct OpName {
  std::string area;
  std::string op;
};
OpName split_op(std::string_view command);

std::string not_found_text(std::string_view command);  // "Command {} not found"

// A Reply that answers at most once, however many copies of it are called, and answers
// `fallback` if every copy is dropped without an answer.
Reply once_reply(std::function<void(Answer)> send, std::string fallback);

// Handles the ops of one area; false for an op it does not know.
using AreaHandler = std::function<bool(App&, Call&)>;

class CallRouter {
 public:
  CallRouter(std::shared_ptr<const PermissionTable> permissions, CommandHandler commands);

  void add_area(std::string area, AreaHandler handler);
  void add_plugin(Plugin* plugin);  // its ops come under the area of its name

  // Checks and routes one call. The page's address decides whether it is one of ours.
  // Every path ends with exactly one answer through call.reply, exceptions included.
  void route(App& app, Call call, std::string_view page_uri) const;

 private:
  bool dispatch_area(App& app, Call& call, const std::string& area) const;

  std::shared_ptr<const PermissionTable> permissions_;
  CommandHandler commands_;
  std::map<std::string, AreaHandler, std::less<>> areas_;
};

}  // namespace wm::shell
