// Who listens to which event, and which windows a delivery goes to. The back end owns one hub
// and turns each routed delivery into a call of the page's bridge.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/ipc.h"

namespace wm::shell {

// What a page's bridge receives for one event.
json event_message(const std::string& event, const json& payload, const std::optional<std::string>& target);
json channel_message(uint64_t id, const json& message);

// Event names are short printable texts without spaces; anything else is refused when listened
// to or emitted, so that handlers never see raw names.
bool valid_event_name(const std::string& name);

class EventHub {
 public:
  // Registers the window for the event; the answer is the listener id.
  uint64_t listen(const std::string& window, const std::string& event, std::optional<std::string> target);
  bool unlisten(const std::string& window, const std::string& event, uint64_t id);
  void forget_window(const std::string& window);

  // The windows that get an event: to everyone (`to` none) or to the window with that label.
  std::vector<std::string> recipients(const std::string& event, const std::optional<std::string>& to) const;

 private:
  struct Listener {
    uint64_t id;
    std::string window;
    std::string event;
    std::optional<std::string> target;
  };
  mutable std::mutex mutex_;
  uint64_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

// The `event` area: listen, unlisten, emit, emit_to and ready. `on_ready` marks the calling
// window's bridge as ready for deliveries.
bool handle_event_op(App& app, EventHub& hub, const std::function<void(const std::string&)>& on_ready,
                     Call& call);

}  // namespace wm::shell
