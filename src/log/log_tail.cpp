#include "log/log_tail.h"

#include <cstring>
#include <memory>

#include "log/log_file.h"
#include "text/utf8.h"

namespace wm::log {

LogTailAnswer read_log_tail(const std::string& path, uint64_t from_byte) {
  SharedReadFile file;
  if (auto err = file.open(path); !err.empty()) return err;
  uint64_t size = 0;
  if (auto err = file.size(&size); !err.empty()) return err;

  LogTailResult result;
  result.file_size = size;
  if (from_byte >= size) {
    // The quiet poll: nothing new, or the game started a fresh, shorter log.
    result.next_offset = size;
    return result;
  }
  const bool skipped = size - from_byte > kTailWindow;
  const uint64_t start = skipped ? size - kTailWindow : from_byte;
  const size_t want = static_cast<size_t>(size - start);

  // Only what existed when the file was measured: later bytes wait for the next call.
  std::unique_ptr<char[]> buf(new char[want]);
  size_t have = 0;
  while (have < want) {
    size_t got = 0;
    if (auto err = file.read_at(start + have, buf.get() + have, want - have, &got); !err.empty()) return err;
    if (got == 0) break;  // the file shrank while we read
    have += got;
  }

  const char* data = buf.get();
  size_t begin = 0;
  if (skipped) {
    // The first bytes are the tail of a line that began before the window.
    const void* lf = std::memchr(data, '\n', have);
    begin = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) + 1 : have;
  }
  size_t end = begin;
  for (size_t i = have; i > begin; --i) {
    if (data[i - 1] == '\n') {
      end = i;
      break;
    }
  }

  size_t pos = begin;
  while (pos < end) {
    const char* lf = static_cast<const char*>(std::memchr(data + pos, '\n', end - pos));
    size_t stop = static_cast<size_t>(lf - data);
    size_t piece_end = stop;
    if (piece_end > pos && data[piece_end - 1] == '\r') --piece_end;
    // A blank line, CR LF included, is not a line.
    if (piece_end > pos)
      result.lines.push_back(text::utf8_lossy(std::string_view(data + pos, piece_end - pos)));
    pos = stop + 1;
  }
  result.next_offset = start + end;
  return result;
}

nlohmann::ordered_json to_json(const LogTailResult& r) {
  nlohmann::ordered_json j;
  j["lines"] = r.lines;
  j["file_size"] = r.file_size;
  j["next_offset"] = r.next_offset;
  return j;
}

}  // namespace wm::log
