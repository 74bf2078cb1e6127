/*
 * Turns accelerator texts into Accelerator values and back, keeping no state between calls.
 * Parsing splits the text at the plus signs, matches every piece but the last against the modifier
 * words in their fixed order, and checks the last against the known keys. Writing uses the same
 * order, so equal combinations give equal text, and the plug-in can use that text to look up its
 * registrations.
 */
#include "hotkeys/accelerator.h"

#include "hotkeys/plugin_global_shortcut.h"

#include <array>
#include <vector>

namespace wm::shell {

namespace {

// The name must not be empty, since its first character is read unchecked further down;
// parse_accelerator refuses an empty key before calling.
bool is_known_key(std::string_view k) {
  static constexpr std::array<std::string_view, 21> named = {
      "Comma",          "Period",       "Space",        "Enter",      "Tab",       "Backspace",
      "Delete",         "Insert",       "Home",         "End",        "PageUp",    "PageDown",
      "ArrowUp",        "ArrowDown",    "ArrowLeft",    "ArrowRight", "NumpadAdd", "NumpadSubtract",
      "NumpadMultiply", "NumpadDivide", "NumpadDecimal"};
  if (k.size() == 1) return (k[0] >= 'A' && k[0] <= 'Z') || (k[0] >= '0' && k[0] <= '9');
  for (auto n : named)
    if (k == n) return true;
  if (k.size() == 7 && k.starts_with("Numpad")) return k[6] >= '0' && k[6] <= '9';
  if (k[0] == 'F' && (k.size() == 2 || k.size() == 3)) {
    if (k[1] < '1' || k[1] > '9') return false;  // no leading zero
    int n = k[1] - '0';
    if (k.size() == 3) {
      if (k[2] < '0' || k[2] > '9') return false;
      // F24 gives 2, then 2 * 10 + 4 = 24 and passes; F25 gives 25 and fails the range below.
      n = n * 10 + (k[2] - '0');
    }
    return n >= 1 && n <= 24;
  }
  return false;
}

}  // namespace

AcceleratorParse parse_accelerator(std::string_view text) {
  auto fail = [&](const std::string& why) {
    return AcceleratorParse{std::nullopt, "invalid accelerator \"" + std::string(text) + "\": " + why};
  };
  if (text.empty()) return fail("it is empty");
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t plus = text.find('+', start);
    // Empty pieces are kept, so "Shift+" splits into "Shift" and an empty key, which is reported
    // below instead of being ignored.
    parts.push_back(
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  static constexpr std::array<std::string_view, 4> order = {"CommandOrControl", "Shift", "Alt", "Super"};
  Accelerator a;
  size_t next_modifier = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // The search starts after the last modifier matched, which enforces both order and uniqueness.
    // In "Alt+Shift+A", Alt is index 2 and moves the start to 3, so Shift at index 1 is no longer
    // found; the loop over all the words then picks the right error text.
    size_t m = next_modifier;
    while (m < order.size() && parts[i] != order[m]) ++m;
    if (m == order.size()) {
      for (auto o : order)
        if (parts[i] == o) return fail("the modifiers are repeated or out of order");
      return fail("\"" + std::string(parts[i]) + "\" is not a modifier");
    }
    // Must list the flags in the same sequence as the words in order, because m indexes both.
    bool* flags[] = {&a.ctrl, &a.shift, &a.alt, &a.super};
    *flags[m] = true;
    next_modifier = m + 1;
  }
  const std::string_view key = parts.back();
  if (key.empty()) return fail("it names no key");
  if (!is_known_key(key)) return fail("unknown key \"" + std::string(key) + "\"");
  a.key = std::string(key);
  return {a, {}};
}

std::string to_text(const Accelerator& a) {
  std::string out;
  if (a.ctrl) out += "CommandOrControl+";
  if (a.shift) out += "Shift+";
  if (a.alt) out += "Alt+";
  if (a.super) out += "Super+";
  return out + a.key;
}

// Here rather than beside the plug-in, so that a back end can answer it without the plug-in.
std::string already_registered_text(const std::string& accelerator) {
  return "HotKey already registered: " + accelerator;
}

}  // namespace wm::shell
