// A downloaded file as the Windows install's check reads it: the image headers of a program.
// The check is plain byte reading, so it is fuzzed here on Linux from its Windows source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/executable_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto refused = wm::shell::check_platform_executable(bytes);
  // Whatever is refused says why; nothing shorter than the headers is accepted.
  if (refused && refused->empty()) std::abort();
  if (!refused && size < 0x40 + 4 + 20 + 2) std::abort();
  return 0;
}
