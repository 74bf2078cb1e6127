// Reading the log for the character scan. Real logs are mostly lines that match no form, so
// the reader never looks at a line unless it holds one of four markers; every recognised form
// contains one of them (system messages contain "] : "). The markers are found sixteen
// positions at a time by a pair of bytes each, then confirmed.
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "log/log_file.h"
#include "log/log_scan.h"
#include "text/utf8.h"

namespace wm::log {
namespace {

constexpr std::string_view kMarkers[] = {"] : ", "Generating level ", "Successfully ",
                                         "Async connecting to "};

bool marker_at(const char* p, const char* end) {
  for (std::string_view m : kMarkers)
    if (static_cast<size_t>(end - p) >= m.size() && std::memcmp(p, m.data(), m.size()) == 0) return true;
  return false;
}

bool is_marker_start(char c) { return c == ']' || c == 'G' || c == 'S' || c == 'A'; }

const char* next_marker(const char* p, const char* end) {
#if defined(__SSE2__)
  // Each marker by its first byte and one more: "] :" by ':' at +2, "Async" by 'y' at +2,
  // "Generating level" by 'v' at +13, "Successfully" by 'y' at +11.
  constexpr ptrdiff_t kReach = 13 + 16;
  const __m128i close = _mm_set1_epi8(']'), g = _mm_set1_epi8('G'), s = _mm_set1_epi8('S'),
                a = _mm_set1_epi8('A'), colon = _mm_set1_epi8(':'), y = _mm_set1_epi8('y'),
                v = _mm_set1_epi8('v');
  while (end - p >= kReach) {
    auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    const __m128i b0 = load(0), b2 = load(2), b11 = load(11), b13 = load(13);
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, close), _mm_cmpeq_epi8(b2, colon)),
                                  _mm_and_si128(_mm_cmpeq_epi8(b0, a), _mm_cmpeq_epi8(b2, y))),
                     _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, g), _mm_cmpeq_epi8(b13, v)),
                                  _mm_and_si128(_mm_cmpeq_epi8(b0, s), _mm_cmpeq_epi8(b11, y))));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
    while (bits) {
      const char* at = p + __builtin_ctz(bits);
      if (marker_at(at, end)) return at;
      bits &= bits - 1;
    }
    p += 16;
  }
#endif
  for (; p < end; ++p)
    if (is_marker_start(*p) && marker_at(p, end)) return p;
  return end;
}

struct LineFeeder {
  CharacterScan& scan;
  std::string decoded;  // reused for the rare line that is not valid UTF-8

  void feed(std::string_view raw) {
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.remove_suffix(1);
    if (text::is_valid_utf8(raw)) return scan.line(raw);
    decoded.clear();
    text::append_utf8_lossy(decoded, raw);
    scan.line(decoded);
  }

  // bytes: whole lines, the last one possibly without its line feed.
  void region(const char* p, const char* end) {
    while (p < end) {
      const char* hit = next_marker(p, end);
      if (hit == end) return;
      const char* start = hit;
      while (start > p && start[-1] != '\n') --start;
      const char* lf = static_cast<const char*>(std::memchr(hit, '\n', static_cast<size_t>(end - hit)));
      const char* stop = lf ? lf : end;
      feed(std::string_view(start, static_cast<size_t>(stop - start)));
      p = lf ? lf + 1 : end;
    }
  }
};

}  // namespace

void scan_log_bytes(CharacterScan& scan, std::string_view bytes) {
  LineFeeder feeder{scan, {}};
  feeder.region(bytes.data(), bytes.data() + bytes.size());
}

ScanAnswer scan_log_characters(const std::string& path) {
  SharedReadFile file;
  if (auto err = file.open(path); !err.empty()) return err;

  CharacterScan scan;
  LineFeeder feeder{scan, {}};
  std::vector<char> buf(kMaxLogLine);
  size_t filled = 0;
  bool skipping = false;  // inside a line too long to hold: dropped up to its line feed
  for (;;) {
    if (filled == buf.size()) {
      filled = 0;
      skipping = true;
    }
    size_t got = 0;
    if (auto err = file.read(buf.data() + filled, buf.size() - filled, &got); !err.empty()) return err;
    if (got == 0) {
      if (!skipping) feeder.region(buf.data(), buf.data() + filled);
      break;
    }
    size_t from = filled;
    filled += got;
    if (skipping) {
      const void* lf = std::memchr(buf.data() + from, '\n', filled - from);
      if (!lf) {
        filled = 0;
        continue;
      }
      const size_t after = static_cast<size_t>(static_cast<const char*>(lf) - buf.data()) + 1;
      std::memmove(buf.data(), buf.data() + after, filled - after);
      filled -= after;
      skipping = false;
      from = 0;
    }
    // What was left from the last read holds no line feed, so only the new bytes can end a line.
    size_t complete = filled;
    while (complete > from && buf[complete - 1] != '\n') --complete;
    if (complete == from) continue;
    feeder.region(buf.data(), buf.data() + complete);
    std::memmove(buf.data(), buf.data() + complete, filled - complete);
    filled -= complete;
  }
  return scan.finish();
}

}  // namespace wm::log
