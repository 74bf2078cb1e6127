/*
 * Walks the bytes once, copying ASCII and well-formed sequences and writing U+FFFD for the rest.
 * The lead byte sets the length and the range of the second byte; later bytes take 80 to BF.
 */
#include "overlay-core/src/utf8.h"

namespace wm::overlay {

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
      out.push_back(static_cast<char>(b0));
      ++p;
      continue;
    }
    size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 3;
      // From A0 up bars overlong forms; the ED limit below bars surrogates.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    size_t i = 1;
    if (need) {
      for (; i < need && p + i < end; ++i) {
        const unsigned char b = p[i];
        if (!(i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF))) break;
      }
    }
    if (need && i == need) {
      out.append(reinterpret_cast<const char*>(p), need);
      p += need;
    } else {
      out += "\xEF\xBF\xBD";  // the longest invalid prefix becomes one replacement character
      // i is at least 1, so the loop always advances: E2 82 41 gives one U+FFFD, then "A".
      p += i;
    }
  }
  return out;
}

}  // namespace wm::overlay
