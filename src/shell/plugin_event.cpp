#include "shell/plugin_event.h"

#include <algorithm>

#include "shell/plugin_ipc.h"

namespace wm::shell {

json event_message(const std::string& event, const json& payload, const std::optional<std::string>& target) {
  json m = {{"kind", "event"}, {"event", event}, {"payload", payload}};
  if (target) m["target"] = *target;
  return m;
}

json channel_message(uint64_t id, const json& message) {
  return {{"kind", "channel"}, {"id", id}, {"message", message}};
}

bool valid_event_name(const std::string& name) {
  if (name.empty() || name.size() > 256) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; });
}

uint64_t EventHub::listen(const std::string& window, const std::string& event,
                          std::optional<std::string> target) {
  std::lock_guard lock(mutex_);
  const uint64_t id = next_id_++;
  listeners_.push_back({id, window, event, std::move(target)});
  return id;
}

bool EventHub::unlisten(const std::string& window, const std::string& event, uint64_t id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    return l.id == id && l.window == window && l.event == event;
  });
  if (it == listeners_.end()) return false;
  listeners_.erase(it);
  return true;
}

void EventHub::forget_window(const std::string& window) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.window == window; });
}

std::vector<std::string> EventHub::recipients(const std::string& event,
                                              const std::optional<std::string>& to) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& l : listeners_) {
    if (l.event != event) continue;
    if (to && l.window != *to) continue;
    if (std::find(out.begin(), out.end(), l.window) == out.end()) out.push_back(l.window);
  }
  return out;
}

namespace {

const std::string* text_arg(const json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

bool handle_event_op(App& app, EventHub& hub, const std::function<void(const std::string&)>& on_ready,
                     Call& call) {
  const OpName op = split_op(call.name);
  const json& args = args_object(call);
  auto event_arg = [&]() -> const std::string* {
    const std::string* e = text_arg(args, "event");
    if (!e || !valid_event_name(*e)) {
      call.reply(Answer::failure("invalid args `event` for command `" + op.op + "`: expected an event name"));
      return nullptr;
    }
    return e;
  };
  static const json no_payload;
  auto found = args.find("payload");
  const json& payload = found != args.end() ? *found : no_payload;

  if (op.op == "ready") {
    if (on_ready) on_ready(call.window_label);
    call.reply(Answer::success());
  } else if (op.op == "listen") {
    const std::string* event = event_arg();
    if (!event) return true;
    std::optional<std::string> target;
    if (const std::string* t = text_arg(args, "target")) target = *t;
    call.reply(Answer::success(hub.listen(call.window_label, *event, target)));
  } else if (op.op == "unlisten") {
    const std::string* event = event_arg();
    if (!event) return true;
    auto id = args.find("eventId");
    if (id == args.end() || !id->is_number_unsigned()) {
      call.reply(Answer::failure("invalid args `eventId` for command `unlisten`: expected a listener id"));
      return true;
    }
    hub.unlisten(call.window_label, *event, id->get<uint64_t>());  // an unknown id is already gone
    call.reply(Answer::success());
  } else if (op.op == "emit") {
    const std::string* event = event_arg();
    if (!event) return true;
    app.emit(*event, payload);
    call.reply(Answer::success());
  } else if (op.op == "emit_to") {
    const std::string* event = event_arg();
    if (!event) return true;
    const std::string* target = text_arg(args, "target");
    if (!target) {
      call.reply(Answer::failure("invalid args `target` for command `emit_to`: expected a window label"));
      return true;
    }
    app.emit_to(*target, *event, payload);
    call.reply(Answer::success());
  } else {
    return false;
  }
  return true;
}

}  // namespace wm::shell
