// The client log's line forms and the character scan over a whole log.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "log/log_grammar.h"
#include "log/log_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wm::log::CharacterScan scan;
  wm::log::scan_log_bytes(scan, bytes);
  (void)wm::log::to_json(scan.finish()).dump();

  // Each line through the grammar's own readers as well.
  size_t start = 0;
  while (start <= bytes.size()) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    const std::string_view line = bytes.substr(start, end - start);
    (void)wm::log::line_timestamp(line);
    (void)wm::log::is_login_line(line);
    (void)wm::log::parse_passive_change(line);
    (void)wm::log::parse_area_generation(line);
    (void)wm::log::area_level(line);
    if (auto message = wm::log::system_message(line)) {
      (void)wm::log::parse_level_up(*message);
      (void)wm::log::death_name(*message);
      (void)wm::log::classify_reward(*message);
    }
    start = end + 1;
  }
  return 0;
}
