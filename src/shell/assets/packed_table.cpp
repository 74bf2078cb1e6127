/*
 * Answers front-end requests out of a packed set that is only read. A request path is normalized,
 * gets its leading slash back, and a few candidate keys are tried in turn through the perfect
 * hash. The matching entry is decompressed into a fresh buffer and sent with a content type taken
 * from the key that was found, not from the path asked for. No look-up changes shared state, so
 * none takes a lock. The table keeps only a reference, so the set must outlive it.
 */
#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "shell/assets/packed_set.h"
#include "shell/assets/phf.h"

namespace wm::shell::assets {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes that are not two hex digits stay as written, as a browser's URL parser leaves them.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // Both digits must lie inside the input, so "%2" at the end stays as it is. Decoding runs
    // once: "%2541" gives "%41", not "A".
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = hex_value(in[i + 1]);
      const int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

// Lossy UTF-8: each maximal ill-formed subsequence becomes one U+FFFD.
std::string to_valid_utf8(std::string_view in) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<uint8_t>(in[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    size_t need = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    size_t got = 0;
    while (got < need && j < in.size()) {
      const auto c = static_cast<uint8_t>(in[j]);
      const uint8_t min = got == 0 ? lo : 0x80;
      const uint8_t max = got == 0 ? hi : 0xBF;
      // The offending byte is not consumed, since it may start a character of its own: E2 82 41
      // becomes one U+FFFD followed by "A".
      if (c < min || c > max) break;
      ++j;
      ++got;
    }
    if (got == need) {
      out.append(in.substr(i, j - i));
    } else {
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

// Only s is folded, so suffix must already be lower case.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  const auto tail = s.substr(s.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

}  // namespace

// The hash sends absent keys to some slot too, so the stored key has to be compared. Comparing the
// sizes first keeps memcmp within both keys. An empty set returns early, as slot_of would divide
// by zero.
const PackedEntry* find_entry(const PackedSet& set, std::string_view key) {
  if (set.count == 0 || set.groups == 0) return nullptr;
  const KeyHashes k = split_hash(key_hash(key, set.seed), set.groups);
  const uint32_t slot =
      slot_of(k, set.displacements[2 * k.group], set.displacements[2 * k.group + 1], set.count);
  const PackedEntry& e = set.entries[slot];
  if (e.key_size != key.size() || std::memcmp(e.key, key.data(), key.size()) != 0) return nullptr;
  return &e;
}

std::optional<std::vector<uint8_t>> decode_entry(const PackedSet& set, const PackedEntry& entry) {
  std::vector<uint8_t> out(entry.file_size);
  uint8_t none = 0;  // an empty file still needs a valid output pointer
  // Goes in as the room available and comes back as the number of bytes written. A stream that
  // ends early still succeeds, with a smaller number, which the check below catches.
  size_t decoded = out.size();
  // One byte of slack would let a stream longer than recorded pass unnoticed, so decode into
  // exactly the recorded size and insist on it.
  const auto r = BrotliDecoderDecompress(entry.stored_size, set.blob + entry.offset, &decoded,
                                         out.empty() ? &none : out.data());
  if (r != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.file_size) return std::nullopt;
  return out;
}

// Cutting comes before decoding, so an escaped "%3F" or "%23" stays part of the file name.
// "/it/settings/?a=1" becomes "/it/settings/", then "/it/settings", then "it/settings".
std::string normalize_request_path(std::string_view path) {
  if (const auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = to_valid_utf8(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string_view content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kTypes{{
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".html", "text/html"},
      {".htm", "text/html"},
      {".svg", "image/svg+xml"},
      {".webp", "image/webp"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".avif", "image/avif"},
      {".ico", "image/x-icon"},
      {".woff", "application/font-woff"},
      {".woff2", "application/font-woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain"},
      {".xml", "application/xml"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
  }};
  // Each extension includes its dot, so ".js" cannot match "/a.mjs" and the order of the rows does
  // not matter.
  for (const auto& [ext, type] : kTypes) {
    if (ends_with_ci(key, ext)) return type;
  }
  return "application/octet-stream";
}

// "/it/settings" tries that key, then "/it/settings.html", then "/it/settings/index.html". An
// unknown path ends at "/index.html", so get answers it with the root page and status 200; none
// comes back only when the set lacks that page too.
std::optional<std::string> PackedAssetTable::resolve(std::string_view request_path) const {
  const std::string path = "/" + normalize_request_path(request_path);
  for (const char* suffix : {"", ".html", "/index.html"}) {
    std::string key = path + suffix;
    if (find_entry(set_, key)) return key;
  }
  if (find_entry(set_, "/index.html")) return std::string("/index.html");
  return std::nullopt;
}

std::optional<AssetResponse> PackedAssetTable::get(std::string_view request_path) const {
  const auto key = resolve(request_path);
  if (!key) return std::nullopt;
  // resolve returns only keys it has found in this same set, so the second look-up cannot give
  // null.
  auto body = decode_entry(set_, *find_entry(set_, *key));
  if (!body) return std::nullopt;
  AssetResponse response;
  response.status = 200;
  response.mime = std::string(content_type_for(*key));
  response.body = std::move(*body);
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAllowedOrigin));
  return response;
}

std::vector<std::string> PackedAssetTable::paths() const {
  std::vector<std::string> out;
  out.reserve(set_.count);
  for (uint32_t i = 0; i < set_.count; ++i) out.emplace_back(set_.entries[i].key, set_.entries[i].key_size);
  // Entries lie in hash slot order, which means nothing to a reader.
  std::sort(out.begin(), out.end());
  return out;
}

// Takes the key literally, with its leading "/" and no fallbacks. A stream that fails to decode
// also gives none.
std::optional<std::vector<uint8_t>> PackedAssetTable::read(std::string_view key) const {
  const PackedEntry* e = find_entry(set_, key);
  if (!e) return std::nullopt;
  return decode_entry(set_, *e);
}

// Each call makes a new table object over the same embedded set.
std::shared_ptr<const AssetTable> embedded_assets() {
  return std::make_shared<const PackedAssetTable>(embedded_set());
}

}  // namespace wm::shell::assets
