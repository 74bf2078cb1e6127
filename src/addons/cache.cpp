/*
 * Names, dates and clears the files in the add-on cache, and encodes bytes as base64.
 * addon_cache_key hashes an address with siphash13, so the same address leads to the same file
 * name in every run. file_age_secs supplies the age by which the sweep chooses what to delete.
 * Errors during a sweep are not reported.
 */
#include "addons/cache.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "addons/addon_list.h"

namespace wm::addons {

namespace fs = std::filesystem;

namespace {

// b must be from 1 to 63, since 0 would shift by 64, which is undefined. The callers pass
// constants in that range.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0, v1, v2, v3;
  // The order of the steps matters: each one uses values the previous ones have just changed.
  void round() {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  }
  void compress(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

}  // namespace

uint64_t siphash13(std::string_view bytes, uint64_t k0, uint64_t k1) {
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  // Rounds down to full 8-byte words: 21 bytes give 16 here and leave 5 for the last word.
  const size_t whole = bytes.size() / 8 * 8;
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t m = 0;
    // Builds the word with its first byte lowest, whatever the machine's byte order, so the hash
    // is the same everywhere.
    for (int k = 7; k >= 0; --k) m = (m << 8) | static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
    s.compress(m);
  }
  // The top byte holds the length modulo 256 and the bytes below it hold the up to seven left
  // over. This word is added even when nothing is left over.
  uint64_t last = static_cast<uint64_t>(bytes.size() & 0xFF) << 56;
  for (size_t k = 0; k < bytes.size() - whole; ++k)
    last |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[whole + k])) << (8 * k);
  s.compress(last);
  s.v2 ^= 0xFF;
  s.round(), s.round(), s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string addon_cache_key(std::string_view url) {
  std::string bytes(url);
  // The extra byte is part of the hashed input. Dropping it, or changing the hash, would give
  // every address a new name, and existing copies would no longer be found.
  bytes += '\xFF';
  static constexpr char kHex[] = "0123456789abcdef";
  const uint64_t h = siphash13(bytes);
  std::string out(16, '0');
  // Fills the text from its right end, so leading zeros stay and the key is always 16 characters:
  // a hash of 0xAB gives fourteen zeros and then "ab".
  for (int i = 0; i < 16; ++i) out[static_cast<size_t>(15 - i)] = kHex[(h >> (4 * i)) & 15];
  return out;
}

shell::Result<fs::path> addon_image_cache_dir(shell::App& app) {
  auto dir = addons_dir(app);
  if (!dir.ok()) return dir;
  fs::path cache = *dir.value / "cache";
  std::error_code ec;
  fs::create_directories(cache, ec);
  if (ec) return shell::Result<fs::path>::failure(ec.message());
  return shell::Result<fs::path>::success(cache);
}

std::optional<int64_t> file_age_secs(const fs::path& path) {
  std::error_code ec;
  const auto when = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  const auto age = fs::file_time_type::clock::now() - when;
  // Whole seconds, rounded towards the past for a time in the future (any future time is < 0).
  const auto secs = std::chrono::floor<std::chrono::seconds>(age).count();
  return static_cast<int64_t>(secs);
}

void sweep_image_cache(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return;
  // Paths are collected first and deleted after the walk, so the folder does not change under the
  // iterator. If the walk breaks off, the files found so far are still deleted.
  std::vector<fs::path> old;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    const auto status = it->symlink_status(type_ec);
    if (type_ec || !fs::is_regular_file(status)) continue;
    const auto age = file_age_secs(it->path());
    // A file whose age cannot be read is treated as old.
    if (!age || *age >= kImageMaxAgeSecs) old.push_back(it->path());
  }
  for (const auto& p : old) fs::remove(p, ec);
}

void sweep_image_cache_once(const fs::path& dir) {
  // The flag belongs to the process, not to the folder: after the first sweep, a call with another
  // folder does nothing. Callers arriving during that sweep wait for it to end.
  static std::once_flag swept;
  std::call_once(swept, [&] { sweep_image_cache(dir); });
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, read out as four 6-bit indexes. The unsigned casts keep bytes from
    // 0x80 up from spreading sign bits over the others.
    const uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63], out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63], out += kAlphabet[n & 63];
  }
  // One byte left gives two characters and "==", two bytes give three and "=": "M" becomes "TQ=="
  // and "Ma" becomes "TWE=".
  if (const size_t rest = bytes.size() - i) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63], out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace wm::addons
