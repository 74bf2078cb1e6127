// Add-on manifests as a package or a user's folder holds them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto m = wm::addons::parse_manifest(text);
  if (!m.ok() && m.error.empty()) std::abort();
  if (m.ok() && m.value->games) {
    for (const auto& g : wm::addons::normalize_games(*m.value->games))
      if (g != "poe1" && g != "poe2") std::abort();
  }
  return 0;
}
