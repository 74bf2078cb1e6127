// The client log's line forms and the character scan over a whole log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "log/log_grammar.h"
#include "log/log_scan.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wm::log::CharacterScan scan;
  wm::log::scan_log_bytes(scan, bytes);
  const auto filtered = wm::log::to_json(scan.finish()).dump();

  // The reader skips the lines without a marker: it must answer what feeding every line does.
  wm::log::CharacterScan every;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    every.line(wm::text::utf8_lossy(line));
    start = end + 1;
  }
  if (wm::log::to_json(every.finish()).dump() != filtered) __builtin_trap();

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
