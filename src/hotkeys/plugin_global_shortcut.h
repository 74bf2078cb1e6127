// System-wide hot keys: `plugin:global-shortcut|register` {shortcuts: [accelerator], handler:
// channel}, `unregister` {shortcuts: [accelerator]} and `is_registered` {shortcut} -> boolean.
//
// Each press and each release of a registered chord sends one message on its handler channel:
//   {"shortcut": "<accelerator>", "id": <number>, "state": "Pressed" | "Released"}
// A chord that another program holds fails with "HotKey already registered: <accelerator>",
// and so does a chord this program has registered already. A register call of several chords
// registers all of them or none.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/app.h"
#include "hotkeys/accelerator.h"

namespace wm::shell {

// The platform's side: grabbing a chord for the whole desktop. Grabs and releases come from
// one thread at a time; the listener is called from the back end's own thread.
class HotkeyBackend {
 public:
  enum class KeyState { Pressed, Released };
  using Listener = std::function<void(uint64_t id, KeyState state)>;
  virtual ~HotkeyBackend() = default;
  // An error text on failure; "HotKey already registered: <text>" when another client holds it.
  virtual Status grab(uint64_t id, const Accelerator& accelerator) = 0;
  virtual void release(uint64_t id) = 0;
};

// Made at the first registration; an error text (no display, say) is that call's answer, and
// the next call tries again.
using HotkeyBackendFactory = std::function<Result<std::shared_ptr<HotkeyBackend>>(HotkeyBackend::Listener)>;

std::string already_registered_text(const std::string& accelerator);  // "HotKey already registered: {}"

std::unique_ptr<Plugin> make_global_shortcut_plugin_with(HotkeyBackendFactory factory);

// The platform's back end (X11 here): fails with a clear text where the session has no display.
Result<std::shared_ptr<HotkeyBackend>> open_platform_hotkeys(HotkeyBackend::Listener listener);

}  // namespace wm::shell
