// A packed asset set as the packer generates it: every file's key and brotli stream, placed by
// a perfect hash so that a look-up costs one hash, one key comparison and no allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_table.h"

namespace wm::shell::assets {

struct PackedEntry {
  const char* key;  // "/index.html": leading "/", literal characters, never percent escapes
  uint32_t key_size;
  uint32_t stored_size;  // bytes of the brotli stream
  uint64_t offset;       // of the stream inside the set's blob
  uint64_t file_size;    // bytes once decoded
};

struct PackedSet {
  const PackedEntry* entries;  // in slot order; count of them
  uint32_t count;
  const uint32_t* displacements;  // two per group: d1, d2
  uint32_t groups;
  uint64_t seed;
  const uint8_t* blob;
};

// The entry stored under exactly this key, or null.
const PackedEntry* find_entry(const PackedSet& set, std::string_view key);

// The decoded bytes of an entry; none when its stream is damaged (which a packed set built by
// our packer never is, but a wrong file size must not be served as if it were right).
std::optional<std::vector<uint8_t>> decode_entry(const PackedSet& set, const PackedEntry& entry);

// Steps 1 to 3 of resolving a request path: query and fragment cut, one trailing "/" dropped,
// percent escapes decoded (invalid UTF-8 becomes U+FFFD), empty becomes "index.html", one
// leading "/" removed. The result has no leading "/".
std::string normalize_request_path(std::string_view request_path);

// The content type served for a key, chosen by its extension.
std::string_view content_type_for(std::string_view key);

// The page origin allowed to read every response.
inline constexpr std::string_view kAllowedOrigin = "wickmere://localhost";

class PackedAssetTable final : public AssetTable {
 public:
  explicit PackedAssetTable(const PackedSet& set) : set_(set) {}

  std::optional<AssetResponse> get(std::string_view request_path) const override;
  std::vector<std::string> paths() const override;

  // The file under exactly this key, decoded; none when the key is absent.
  std::optional<std::vector<uint8_t>> read(std::string_view key) const;
  // The key a request path is served from after the fallbacks; none when nothing can be.
  std::optional<std::string> resolve(std::string_view request_path) const;

 private:
  const PackedSet& set_;
};

// The front end compiled into this program.
const PackedSet& embedded_set();
std::shared_ptr<const AssetTable> embedded_assets();

}  // namespace wm::shell::assets
