#include "shell/plugin_ipc.h"

#include <atomic>
#include <exception>

namespace wm::shell {

Result<Envelope> parse_envelope(std::string_view body) {
  json j = json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded()) return Result<Envelope>::failure("invalid message: the body is not JSON");
  if (!j.is_object()) return Result<Envelope>::failure("invalid message: the body is not a JSON object");
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return Result<Envelope>::failure("invalid message: `cmd` must be a non-empty text");
  Envelope e;
  e.cmd = cmd->get<std::string>();
  auto args = j.find("args");
  if (args == j.end() || args->is_null()) return Result<Envelope>::success(std::move(e));
  if (args->is_object()) {
    e.args = std::move(*args);
  } else if (args->is_array()) {
    for (const auto& v : *args)
      if (!v.is_number_unsigned() || v.get<uint64_t>() > 255)
        return Result<Envelope>::failure("invalid message: a bytes payload holds numbers from 0 to 255 only");
    e.args = std::move(*args);
    e.bytes_payload = true;
  } else {
    return Result<Envelope>::failure("invalid message: `args` must be an object or an array of bytes");
  }
  return Result<Envelope>::success(std::move(e));
}

OpName split_op(std::string_view command) {
  if (!command.starts_with("plugin:")) return {};
  std::string_view rest = command.substr(7);
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return {};
  return {std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

std::string not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

namespace {

struct OnceState {
  std::function<void(Answer)> send;
  std::string fallback;
  std::atomic<bool> sent{false};
  ~OnceState() {
    if (!sent.exchange(true)) send(Answer::failure(fallback));
  }
};

}  // namespace

Reply once_reply(std::function<void(Answer)> send, std::string fallback) {
  auto state = std::make_shared<OnceState>();
  state->send = std::move(send);
  state->fallback = std::move(fallback);
  return [state](Answer answer) {
    if (!state->sent.exchange(true)) state->send(std::move(answer));
  };
}

CallRouter::CallRouter(std::shared_ptr<const PermissionTable> permissions, CommandHandler commands)
    : permissions_(std::move(permissions)), commands_(std::move(commands)) {}

void CallRouter::add_area(std::string area, AreaHandler handler) {
  areas_[std::move(area)] = std::move(handler);
}

void CallRouter::add_plugin(Plugin* plugin) {
  areas_[plugin->name()] = [plugin](App& app, Call& call) { return plugin->handle(app, call); };
}

bool CallRouter::dispatch_area(App& app, Call& call, const std::string& area) const {
  auto it = areas_.find(area);
  return it != areas_.end() && it->second(app, call);
}

void CallRouter::route(App& app, Call call, std::string_view page_uri) const {
  Reply reply = call.reply;  // shares the once-guard with the copy inside the call
  if (!reply) return;
  if (!permissions_) {
    reply(Answer::failure("Command " + call.name + " not allowed by ACL"));
    return;
  }
  if (auto refused = permissions_->check(call.name, call.window_label, call.webview_label, page_uri)) {
    reply(Answer::failure(*refused));
    return;
  }
  const std::string name = call.name;
  try {
    if (name == kChannelFetchOp) {
      // Channel messages are pushed to the page as they come; nothing is ever pending.
      reply(Answer::success(nullptr));
      return;
    }
    if (is_shell_op(name)) {
      const OpName op = split_op(name);
      if (op.area.empty() || !dispatch_area(app, call, op.area)) reply(Answer::failure(not_found_text(name)));
      return;
    }
    if (!commands_ || !commands_(app, std::move(call))) reply(Answer::failure(not_found_text(name)));
  } catch (const std::exception& e) {
    reply(Answer::failure(e.what()));
  } catch (...) {
    reply(Answer::failure("command " + name + " failed"));
  }
}

}  // namespace wm::shell
