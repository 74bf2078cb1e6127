// The add-on network bridge: the host fetches on an add-on's behalf, https only, no
// redirects followed, whole-request time limits and size caps, a fresh client per call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "addons/addon_net.h"
#include "shell/app.h"
#include "shell/ipc.h"

namespace wm::addons {

shell::Answer addons_fetch_text(const AddonNet& net, const std::string& url);
shell::Answer addons_request(const AddonNet& net, const std::string& url,
                             const std::optional<std::string>& method,
                             const std::optional<std::map<std::string, std::string>>& headers,
                             const std::optional<std::string>& body);
shell::Answer addons_fetch_cached(shell::App& app, const AddonNet& net, const std::string& url,
                                  std::optional<uint64_t> max_age_secs);
shell::Answer addons_fetch_image(shell::App& app, const AddonNet& net, const std::string& url);

}  // namespace wm::addons
