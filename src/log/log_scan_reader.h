// The character scan's reading of a whole log file, open for the tests that change the file
// between two reads and that run each search for the markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_scan.h"

namespace wm::log {

// Called after each read with the offset it read at and the bytes it got (0 at the end).
using AfterRead = std::function<void(uint64_t offset, size_t got)>;

// Feeds every line of the file, from its current position to its end, that can match a
// recognised form to the scan; a line of kMaxLogLine bytes or more is dropped. Answers the
// operating system's error text when a read fails, else an empty text.
std::string scan_log_file(CharacterScan& scan, SharedReadFile& file, const AfterRead& after_read);

// The searches for the next marker that this processor can run, the one the scan uses first;
// each answers the first position in [p, end) where a marker begins, or end.
struct MarkerSearch {
  const char* name;
  const char* (*find)(const char* p, const char* end);
};
std::vector<MarkerSearch> marker_searches();

}  // namespace wm::log
