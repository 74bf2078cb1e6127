// settings.json as the store reads it: what parses must be written back to the same map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto map = wm::parse_settings_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!map) return 0;
  const std::string text = wm::serialize_settings(*map);
  auto again = wm::parse_settings_text(text);
  if (!again || *again != *map) std::abort();
  return 0;
}
