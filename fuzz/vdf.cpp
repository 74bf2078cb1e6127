// The game library list of the store client (libraryfolders.vdf).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "log/log_location.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)wm::log::parse_steam_library_paths(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
