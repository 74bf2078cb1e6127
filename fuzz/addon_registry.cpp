// The add-on registry as the network or a local file delivers it, and the repository links in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "addons/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const auto net = wm::addons::addon_net_from_build();
  auto list = wm::addons::parse_registry_addons(text);
  if (!list.ok() && list.error.empty()) std::abort();
  if (list.ok())
    for (const auto& a : *list.value) {
      auto repo = wm::addons::parse_github_owner_repo(net, a.repoUrl);
      if (repo &&
          (repo->first.empty() || repo->second.empty() || repo->first == ".." || repo->second == ".."))
        std::abort();
    }
  (void)wm::addons::parse_github_owner_repo(net, text);
  return 0;
}
