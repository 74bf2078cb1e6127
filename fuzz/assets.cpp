// Request paths for the embedded files, against the small fixture set the tests use.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/assets/packed_set.h"

namespace wm::shell::assets {
const PackedSet& fixture_set();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wm::shell::assets;
  static const PackedAssetTable table(fixture_set());
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  (void)normalize_request_path(path);
  (void)table.resolve(path);
  (void)table.get(path);
  return 0;
}
