// Incremental reading of the client log: the complete lines appended after a byte offset.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace wm::log {

// One call never reads more than this many bytes; older lines are skipped.
inline constexpr uint64_t kTailWindow = 2 * 1024 * 1024;

struct LogTailResult {
  std::vector<std::string> lines;  // complete lines, in file order, without their line ends
  uint64_t file_size = 0;          // the file's size when it was measured
  uint64_t next_offset = 0;        // just after the last complete line returned
};

// The result, or the operating system's error text.
using LogTailAnswer = std::variant<LogTailResult, std::string>;

// Reads the lines that begin at or after from_byte and were complete when the file was
// measured. A from_byte at or past the end (also a log that has become shorter) reads nothing.
LogTailAnswer read_log_tail(const std::string& path, uint64_t from_byte);

// {"lines", "file_size", "next_offset"}: this record keeps its snake-case keys.
nlohmann::ordered_json to_json(const LogTailResult& r);

}  // namespace wm::log
