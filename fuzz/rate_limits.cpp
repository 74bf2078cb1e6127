// The trade service's rate-limit headers: lines of "name: value", read as the host reads a
// response's headers, then the wait they ask for, after a 200 and after a 429.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "price_check/pacing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  wm::net::Headers headers;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (const size_t colon = line.find(':'); colon != std::string_view::npos)
      headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
    start = end + 1;
  }
  (void)wm::price_check::rate_limit_wait(200, headers);
  (void)wm::price_check::rate_limit_wait(429, headers);
  (void)wm::price_check::triple(text);
  return 0;
}
