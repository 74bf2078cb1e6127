// The trade service's answers: search and fetch bodies, and error bodies of any status.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "price_check/trade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)wm::price_check::read_search_answer(body);
  if (auto listings = wm::price_check::read_fetch_answer(body);
      auto* records = std::get_if<wm::price_check::json>(&listings))
    (void)records->dump(-1, ' ', false, wm::price_check::json::error_handler_t::replace);
  const long status = size > 0 ? 400 + data[0] % 200 : 400;
  (void)wm::price_check::http_error(status, body);
  return 0;
}
