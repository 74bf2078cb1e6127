#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace wm::text {
namespace {

// Length of the well-formed sequence starting at p (1 to 4), or 0 when it is ill-formed; in
// that case *prefix receives how many bytes form the longest valid prefix (at least 1).
size_t sequence_length(const unsigned char* p, const unsigned char* end, size_t* prefix) {
  const unsigned char b0 = p[0];
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    *prefix = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < need; ++i) {
    if (p + i >= end) break;
    const unsigned char b = p[i];
    const bool ok = i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) break;
  }
  if (i == need) return need;
  *prefix = i;
  return 0;
}

const unsigned char* first_non_ascii(const unsigned char* p, const unsigned char* end) {
  // Eight bytes at a time: log lines are almost always plain ASCII.
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (w & 0x8080808080808080ull) break;
    p += 8;
  }
  while (p < end && *p < 0x80) ++p;
  return p;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  auto end = p + bytes.size();
  while ((p = first_non_ascii(p, end)) < end) {
    size_t prefix = 0;
    const size_t n = sequence_length(p, end, &prefix);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

void append_utf8_lossy(std::string& out, std::string_view bytes) {
  auto begin = reinterpret_cast<const unsigned char*>(bytes.data());
  auto p = begin;
  auto end = p + bytes.size();
  auto run = p;  // start of the well-formed run not yet copied
  while ((p = first_non_ascii(p, end)) < end) {
    size_t prefix = 0;
    const size_t n = sequence_length(p, end, &prefix);
    if (n) {
      p += n;
      continue;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    out.append("\xEF\xBF\xBD");
    p += prefix;
    run = p;
  }
  out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run));
}

}  // namespace wm::text
