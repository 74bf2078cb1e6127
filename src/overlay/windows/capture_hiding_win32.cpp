#include "overlay/windows/capture_hiding_win32.h"

#include <atomic>

#include "overlay/capture_hiding.h"

namespace wm::overlay {

namespace {
std::atomic<shell::DisplayAffinitySetter> affinity_setter{nullptr};
}  // namespace

void set_capture_affinity_setter(shell::DisplayAffinitySetter setter) { affinity_setter = setter; }

void set_window_capture_hidden(shell::Window& window, bool hidden) {
  const auto handle = window.native_handle();
  if (!handle) return;
  (void)shell::set_hidden_from_capture(*handle, hidden, affinity_setter.load());
}

}  // namespace wm::overlay
