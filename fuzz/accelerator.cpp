// A hot-key text from the page: whatever parses must print back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hotkeys/accelerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = wm::shell::parse_accelerator(text);
  if (parsed.accelerator && wm::shell::to_text(*parsed.accelerator) != text) std::abort();
  if (!parsed.accelerator && parsed.error.empty()) std::abort();
  return 0;
}
