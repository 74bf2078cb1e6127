// The stored add-on list, as settings.json may hold it after any edit by hand: a list that
// reads must write back to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/addon_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto list = wm::addons::parse_addons(text);
  if (!list) return 0;
  auto again = wm::addons::parse_addons(wm::addons::serialize_addons(*list));
  if (!again || *again != *list) std::abort();
  return 0;
}
