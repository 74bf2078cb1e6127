// Reading the log for the character scan. Real logs are mostly lines that match no form, so
// the reader never looks at a line unless it holds one of four markers; every recognised form
// contains one of them (system messages contain "] : "). The markers are found many positions
// at a time by a pair of bytes each, then confirmed; only the lines that hold one are cut out.
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "log/log_file.h"
#include "log/log_scan.h"
#include "log/log_scan_reader.h"
#include "text/utf8.h"

// The 256-bit search is chosen at run time where the processor has it. Not on Windows, where
// the compiler does not keep the stack aligned for 256-bit spills.
#if defined(__x86_64__) && defined(__SSE2__) && defined(__GNUC__) && !defined(_WIN32)
#define WM_SCAN_AVX2 1
#endif

namespace wm::log {
namespace {

constexpr std::string_view kMarkers[] = {"] : ", "Generating level ", "Successfully ",
                                         "Async connecting to "};
// The farthest byte the pair test reads: 'v' of "Generating level" at +13.
constexpr ptrdiff_t kPairReach = 13;

bool marker_at(const char* p, const char* end) {
  for (std::string_view m : kMarkers)
    if (static_cast<size_t>(end - p) >= m.size() && std::memcmp(p, m.data(), m.size()) == 0) return true;
  return false;
}

bool is_marker_start(char c) { return c == ']' || c == 'G' || c == 'S' || c == 'A'; }

const char* next_marker_bytewise(const char* p, const char* end) {
  for (; p < end; ++p)
    if (is_marker_start(*p) && marker_at(p, end)) return p;
  return end;
}

// Each marker by its first byte and one more: "] :" by ':' at +2, "Async" by 'y' at +2,
// "Generating level" by 'v' at +13, "Successfully" by 'y' at +11. The bits are the positions
// of candidates, confirmed in order; the first confirmed one is answered.
template <class Bits>
const char* first_confirmed(const char* p, Bits bits, const char* end) {
  while (bits) {
    const char* at = p + __builtin_ctzll(static_cast<unsigned long long>(bits));
    if (marker_at(at, end)) return at;
    bits &= bits - 1;
  }
  return nullptr;
}

#if defined(__SSE2__)
const char* next_marker_sse2(const char* p, const char* end) {
  const __m128i close = _mm_set1_epi8(']'), g = _mm_set1_epi8('G'), s = _mm_set1_epi8('S'),
                a = _mm_set1_epi8('A'), colon = _mm_set1_epi8(':'), y = _mm_set1_epi8('y'),
                v = _mm_set1_epi8('v');
  while (end - p >= kPairReach + 16) {
    auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    const __m128i b0 = load(0), b2 = load(2), b11 = load(11), b13 = load(13);
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, close), _mm_cmpeq_epi8(b2, colon)),
                                  _mm_and_si128(_mm_cmpeq_epi8(b0, a), _mm_cmpeq_epi8(b2, y))),
                     _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, g), _mm_cmpeq_epi8(b13, v)),
                                  _mm_and_si128(_mm_cmpeq_epi8(b0, s), _mm_cmpeq_epi8(b11, y))));
    if (const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits)))
      if (const char* at = first_confirmed(p, bits, end)) return at;
    p += 16;
  }
  return next_marker_bytewise(p, end);
}
#endif

#if defined(WM_SCAN_AVX2)
__attribute__((target("avx2"), always_inline)) inline uint32_t candidates_avx2(const char* p) {
  const __m256i close = _mm256_set1_epi8(']'), g = _mm256_set1_epi8('G'), s = _mm256_set1_epi8('S'),
                a = _mm256_set1_epi8('A'), colon = _mm256_set1_epi8(':'), y = _mm256_set1_epi8('y'),
                v = _mm256_set1_epi8('v');
  const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2));
  const __m256i b11 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 11));
  const __m256i b13 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 13));
  const __m256i hits = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b0, close), _mm256_cmpeq_epi8(b2, colon)),
                      _mm256_and_si256(_mm256_cmpeq_epi8(b0, a), _mm256_cmpeq_epi8(b2, y))),
      _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b0, g), _mm256_cmpeq_epi8(b13, v)),
                      _mm256_and_si256(_mm256_cmpeq_epi8(b0, s), _mm256_cmpeq_epi8(b11, y))));
  return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

// 64 positions a step, so that a step without candidates costs one test.
__attribute__((target("avx2"))) const char* next_marker_avx2(const char* p, const char* end) {
  while (end - p >= kPairReach + 64) {
    const uint64_t bits = candidates_avx2(p) | uint64_t{candidates_avx2(p + 32)} << 32;
    if (bits)
      if (const char* at = first_confirmed(p, bits, end)) return at;
    p += 64;
  }
  return next_marker_sse2(p, end);
}
#endif

}  // namespace

std::vector<MarkerSearch> marker_searches() {
  std::vector<MarkerSearch> out;
#if defined(WM_SCAN_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) out.push_back({"avx2", next_marker_avx2});
#endif
#if defined(__SSE2__)
  out.push_back({"sse2", next_marker_sse2});
#endif
  out.push_back({"bytewise", next_marker_bytewise});
  return out;
}

namespace {

const char* next_marker(const char* p, const char* end) {
  static const auto find = marker_searches().front().find;
  return find(p, end);
}

// Where the line that holds p begins, in [from, p].
const char* line_start(const char* from, const char* p) {
  while (p > from && p[-1] != '\n') --p;
  return p;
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
      const char* start = line_start(p, hit);
      const char* lf = static_cast<const char*>(std::memchr(hit, '\n', static_cast<size_t>(end - hit)));
      const char* stop = lf ? lf : end;
      feed(std::string_view(start, static_cast<size_t>(stop - start)));
      p = lf ? lf + 1 : end;
    }
  }
};

constexpr size_t kPage = 4096;
struct PageFree {
  void operator()(char* p) const { ::operator delete[](p, std::align_val_t{kPage}); }
};

}  // namespace

void scan_log_bytes(CharacterScan& scan, std::string_view bytes) {
  LineFeeder feeder{scan, {}};
  feeder.region(bytes.data(), bytes.data() + bytes.size());
}

std::string scan_log_file(CharacterScan& scan, SharedReadFile& file, const AfterRead& after_read) {
  LineFeeder feeder{scan, {}};
  // The file is read in whole blocks at block offsets into the block after a head room, where
  // the unfinished line of the block before is put back: lines run on across blocks without
  // moving the block, and every read starts on a page of the file and of the buffer.
  static_assert(kMaxLogLine % kPage == 0 && kScanBuffer % kPage == 0);
  std::unique_ptr<char[], PageFree> buf(
      static_cast<char*>(::operator new[](kMaxLogLine + kScanBuffer, std::align_val_t{kPage})));
  char* const block = buf.get() + kMaxLogLine;
  size_t carry = 0;       // the unfinished line, in the bytes just before block
  bool skipping = false;  // inside a line too long to hold: dropped up to its line feed
  uint64_t offset = 0;
  for (;;) {
    size_t filled = 0;
    bool at_end = false;
    while (filled < kScanBuffer) {
      size_t got = 0;
      if (auto err = file.read(block + filled, kScanBuffer - filled, &got); !err.empty()) return err;
      if (after_read) after_read(offset + filled, got);
      if (got == 0) {
        at_end = true;
        break;
      }
      filled += got;
    }
    offset += filled;

    const char* from = block - carry;
    const char* const end = block + filled;
    const char* first_lf = static_cast<const char*>(std::memchr(block, '\n', filled));
    if (!first_lf) {
      // The whole block continues one line.
      if (!skipping && carry + filled >= kMaxLogLine) skipping = true;
      if (skipping) {
        carry = 0;
      } else {
        std::memmove(block - carry - filled, from, carry + filled);
        carry += filled;
      }
    } else {
      // A line of kMaxLogLine bytes or more is dropped, even when its end is in this block.
      if (skipping || carry + static_cast<size_t>(first_lf - block) >= kMaxLogLine) from = first_lf + 1;
      skipping = false;
      const char* last_lf = end - 1;
      while (*last_lf != '\n') --last_lf;
      feeder.region(from, last_lf + 1);
      carry = static_cast<size_t>(end - (last_lf + 1));
      std::memcpy(block - carry, last_lf + 1, carry);
    }
    if (at_end) {
      if (!skipping) feeder.region(block - carry, block);
      return {};
    }
  }
}

ScanAnswer scan_log_characters(const std::string& path) {
  SharedReadFile file;
  if (auto err = file.open(path); !err.empty()) return err;
  CharacterScan scan;
  if (auto err = scan_log_file(scan, file, {}); !err.empty()) return err;
  return scan.finish();
}

}  // namespace wm::log
