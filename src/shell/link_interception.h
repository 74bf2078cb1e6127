// The URL opener's link interception: outside links that would open a new window (or that are
// clicked with Ctrl or Shift held) go to the system's browser instead of the web view.
#pragma once

#include <string>
#include <string_view>

namespace wm::shell {

struct LinkClick {
  int button = 0;  // 0 is the main button
  bool alt = false, meta = false, ctrl = false, shift = false;
  bool default_prevented = false;
  std::string href;    // the link's resolved address; empty when it has none
  std::string target;  // the link's target attribute
};

// The decision the page script makes, written out once more so that it can be tested.
bool should_open_externally(const LinkClick& click);

// The script added to every page when interception is on.
std::string_view link_interception_script();

}  // namespace wm::shell
