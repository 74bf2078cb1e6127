// The window icon is drawn here rather than shipped as a file: a candle with its flame on the
// program's dark stone colour, written as an uncompressed PNG (stored deflate blocks).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/app_config.h"

namespace wm::shell {
namespace {

// Draws a square icon and returns it as the bytes of a PNG file. Each pixel averages a grid of
// samples from a function that gives the colour at one point, so the picture has no fixed
// resolution. The rows are collected raw, wrapped in a zlib stream without compression and framed
// in chunks with their checksums.
struct Rgba {
  double r, g, b, a;
};

// Reflected, table-driven CRC-32. Inverting the value on entry and exit lets an earlier result be
// passed back in as crc to continue over more data.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length field counts only data, while the checksum covers the type letters as well. Exactly
// four characters are read from type.
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  put_u32(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put_u32(png, crc32(body.data(), body.size()));
}

// A stored block holds at most 65535 bytes because its length field has 16 bits. An icon of 128
// pixels has 128 * 513 = 65664 raw bytes and needs two blocks, of 65535 and 129. The do loop still
// writes a final block for empty input.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n & 0xFF));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n & 0xFF));
    z.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, written big-endian, whereas the block lengths above are
  // little-endian.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_u32(z, (b << 16) | a);
  return z;
}

// The picture in coordinates from -1 to 1, y downwards.
Rgba sample(double u, double v) {
  const Rgba none{0, 0, 0, 0};
  const Rgba stone{0x1A / 255.0, 0x16 / 255.0, 0x14 / 255.0, 1};
  const Rgba gold{0xC8 / 255.0, 0x9B / 255.0, 0x3C / 255.0, 1};
  const Rgba flame{0xF0 / 255.0, 0x8A / 255.0, 0x24 / 255.0, 1};
  const Rgba core{0xFF / 255.0, 0xE6 / 255.0, 0x9A / 255.0, 1};
  const Rgba wax{0xF8 / 255.0, 0xF1 / 255.0, 0xE5 / 255.0, 1};

  // Rounded square with a gold rim.
  const double r = 0.3, half = 0.96;
  const double qx = std::max(std::abs(u) - (half - r), 0.0), qy = std::max(std::abs(v) - (half - r), 0.0);
  const double corner = std::sqrt(qx * qx + qy * qy);
  if (corner > r) return none;
  if (corner > r - 0.07 || std::abs(u) > half - 0.07 || std::abs(v) > half - 0.07) return gold;

  // A disc of radius 0.3 around y = 0.15 with a tip at y = -0.65. At y = 0.15 the power term is 1,
  // so the sides meet the disc at its full width.
  auto teardrop = [](double x, double y, double scale) {
    x /= scale;
    y = (y - 0.02) / scale;
    if (y >= 0.15) return x * x + (y - 0.15) * (y - 0.15) <= 0.3 * 0.3;
    if (y < -0.65) return false;
    return std::abs(x) <= 0.3 * std::pow((y + 0.65) / 0.8, 0.9);
  };
  // The core lies inside the flame, so it has to be tested first.
  if (teardrop(u, v + 0.12, 0.5)) return core;
  if (teardrop(u, v, 0.9)) return flame;
  if (v > 0.44 && v < 0.5 && std::abs(u) < 0.03) return stone;  // the wick
  if (v >= 0.5 && v < 0.84 && std::abs(u) < 0.24) return wax;
  return stone;
}

}  // namespace

std::vector<uint8_t> make_window_icon_png(uint32_t size) {
  if (size == 0) size = 32;
  constexpr int kSub = 4;  // 4x4 samples per pixel smooth the edges
  std::vector<uint8_t> raw;
  raw.reserve(size_t(size) * (size * 4 + 1));
  for (uint32_t y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    for (uint32_t x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const double u = ((x + (sx + 0.5) / kSub) / size) * 2 - 1;
          const double v = ((y + (sy + 0.5) / kSub) / size) * 2 - 1;
          const Rgba c = sample(u, v);
          // Weighting by alpha keeps transparent samples out of the colour. With 4 of 16 samples
          // gold, a is 4: the colour divides back to pure gold and alpha becomes 64.
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      const double n = kSub * kSub;
      auto byte = [](double f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0, 1.0) * 255)); };
      raw.push_back(a > 0 ? byte(r / a) : 0);
      raw.push_back(a > 0 ? byte(g / a) : 0);
      raw.push_back(a > 0 ? byte(b / a) : 0);
      raw.push_back(byte(a / n));
    }
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_u32(ihdr, size);
  put_u32(ihdr, size);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace wm::shell
