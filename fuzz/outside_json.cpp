// The one reader of outside JSON: any text either reads as a value within the depth limit or
// answers why not, with and without its options; what it reads is written out again, as every
// answer to the page is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/outside_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const wm::OutsideJsonOptions strict{.refuse_repeated_keys = true, .overflowing_numbers_as_null = true};
  for (const auto& options : {wm::OutsideJsonOptions{}, strict}) {
    auto doc = wm::parse_outside_json(text, options);
    if (doc) (void)doc.value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Either a value or the reason for none, never both or neither.
    if (doc.value.has_value() != doc.error.empty()) __builtin_trap();
  }
  if (auto ordered = wm::parse_outside_ordered_json(text))
    (void)ordered.value->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  (void)wm::overflowing_numbers_as_null(text);
  return 0;
}
