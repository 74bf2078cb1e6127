// What the game's side hands us as text: its /proc files, its configuration file, its window
// title bytes; and the trigger chords the page sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/commands.h"
#include "overlay/checks.h"
#include "overlay/linux/process_linux.h"
#include "overlay/overlay_commands.h"
#include "text/utf8.h"

using namespace wm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace proc = overlay::linux_proc;
  const auto args = proc::split_nul(text);
  (void)proc::executable_from(args, std::string("/usr/bin/wine64-preloader"));
  (void)proc::executable_from(args, std::nullopt);
  (void)proc::effective_uid_from_status(text);
  (void)proc::wine_prefix_from_environ(text);
  (void)overlay::config_says_exclusive_fullscreen(text);
  (void)text::utf8_lossy(text);
  // The same bytes as a page's argument object for set_overlay_triggers. A page message never
  // nests deeper than the envelope check allows, so deeper inputs are not a case here.
  int depth = 0, deepest = 0;
  for (char c : text) {
    if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
    if (c == ']' || c == '}') --depth;
  }
  if (deepest > 256) return 0;
  const auto parsed = shell::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || parsed.is_null()) return 0;
  const shell::json object = parsed.is_object() ? parsed : shell::json{{"chords", parsed}};
  try {
    const Args a("set_overlay_triggers", object, false);
    (void)decode_trigger_chords(a);
  } catch (const ArgError&) {
    // Refused: the expected answer to most inputs.
  }
  return 0;
}
