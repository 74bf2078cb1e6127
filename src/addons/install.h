// Installing an add-on from the registry: its release package is downloaded into memory,
// unpacked into a staging folder of its own and checked there, and only a package that passed
// every check is swapped in for the add-on's folder, so a failed update never breaks the
// installed add-on.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "addons/addon_list.h"
#include "addons/addon_net.h"
#include "shell/app.h"

namespace wm::addons {

inline constexpr const char* kPackageAsset = "tallowmark-addon.zip";

// GET of a package: the add-on User-Agent, 60 s, at most 10 redirects and only to https, at
// most package_max bytes ("Package download too large"). The body, or the error text ("HTTP
// {} for {}" for a status outside 2xx).
shell::Result<std::string> http_get_bytes(const AddonNet& net, const std::string& url);

shell::Result<AddonRecord> install_from_registry(shell::App& app, const AddonNet& net, const std::string& id);

// Test seam: runs at the named moment of an installation ("unpacked", "swapping").
void set_install_pause_for_testing(std::function<void(const char* moment)> pause);

}  // namespace wm::addons
