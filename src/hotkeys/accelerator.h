// Accelerator texts from the page ("CommandOrControl+Shift+Comma"): the modifier words in a fixed
// order, then exactly one key name. Parsed strictly, so a text the page did not mean cannot grab
// some other key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wm::shell {

struct Accelerator {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  // One of the names accelerator_keys() accepts, as written.
  std::string key;

  bool operator==(const Accelerator&) const = default;
};

struct AcceleratorParse {
  std::optional<Accelerator> accelerator;
  std::string error;  // when there is no accelerator
};

// Modifiers: CommandOrControl, Shift, Alt, Super, each at most once and in that order. Keys:
// A-Z, 0-9, F1-F24, Numpad0-Numpad9, NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide,
// NumpadDecimal, Comma, Period, Space, Enter, Tab, Backspace, Delete, Insert, Home, End, PageUp,
// PageDown and the four Arrow names. Letter case is significant; no blanks are allowed.
AcceleratorParse parse_accelerator(std::string_view text);

// The canonical text of an accelerator (what parse_accelerator reads back unchanged).
std::string to_text(const Accelerator& accelerator);

}  // namespace wm::shell
