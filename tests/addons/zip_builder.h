// Zip archives byte by byte, for packages no honest writer makes: lying sizes, NULs and bad
// UTF-8 in names, foreign methods, shared data, extra fields.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wm::testing {

struct RawZipEntry {
  std::string name;
  std::string data;                       // the content before compression
  uint16_t method = 0;                    // 0 stored, 8 deflated; anything else is written as stored bytes
  uint16_t flags = 0;                     // 0x0800: the name is UTF-8; 0x0001: encrypted
  std::string extra;                      // central and local extra fields
  std::optional<uint32_t> recorded_size;  // the uncompressed size the archive claims
  std::optional<size_t> share_data_of;    // points at an earlier entry's local header
  uint32_t external_attributes = 0;
};

inline std::string raw_deflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uint32_t crc_of(const std::string& s) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// The Info-ZIP Unicode Path field for a raw name.
inline std::string unicode_path_field(const std::string& raw_name, const std::string& utf8) {
  std::string f;
  auto put16 = [&](uint32_t v) { f += static_cast<char>(v & 0xFF), f += static_cast<char>((v >> 8) & 0xFF); };
  put16(0x7075);
  put16(static_cast<uint32_t>(5 + utf8.size()));
  f += '\x01';
  const uint32_t c = crc_of(raw_name);
  for (int i = 0; i < 4; ++i) f += static_cast<char>((c >> (8 * i)) & 0xFF);
  return f + utf8;
}

inline std::string build_zip(const std::vector<RawZipEntry>& entries) {
  std::string out, central;
  auto put = [](std::string& s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::vector<uint64_t> offsets;
  struct Facts {
    uint32_t crc, csize, usize;
  };
  std::vector<Facts> facts;
  for (const auto& e : entries) {
    const std::string body = e.method == 8 ? raw_deflate(e.data) : e.data;
    Facts f{crc_of(e.data), static_cast<uint32_t>(body.size()),
            e.recorded_size.value_or(static_cast<uint32_t>(e.data.size()))};
    uint64_t offset = out.size();
    if (e.share_data_of) {
      offset = offsets[*e.share_data_of];
      f = facts[*e.share_data_of];
    } else {
      put(out, 0x04034b50, 4), put(out, 20, 2), put(out, e.flags, 2), put(out, e.method, 2), put(out, 0, 4);
      put(out, f.crc, 4), put(out, f.csize, 4), put(out, f.usize, 4);
      put(out, e.name.size(), 2), put(out, e.extra.size(), 2);
      out += e.name + e.extra + body;
    }
    offsets.push_back(offset);
    facts.push_back(f);
    put(central, 0x02014b50, 4), put(central, 0x0314, 2), put(central, 20, 2), put(central, e.flags, 2);
    put(central, e.method, 2), put(central, 0, 4), put(central, f.crc, 4), put(central, f.csize, 4);
    put(central, f.usize, 4), put(central, e.name.size(), 2), put(central, e.extra.size(), 2),
        put(central, 0, 2);
    put(central, 0, 2), put(central, 0, 2), put(central, e.external_attributes, 4), put(central, offset, 4);
    central += e.name + e.extra;
  }
  const uint64_t cd_offset = out.size();
  out += central;
  put(out, 0x06054b50, 4), put(out, 0, 4), put(out, entries.size(), 2), put(out, entries.size(), 2);
  put(out, central.size(), 4), put(out, cd_offset, 4), put(out, 0, 2);
  return out;
}

}  // namespace wm::testing
