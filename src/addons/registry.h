// The add-on registry: a JSON list of installable add-ons, from the web or a local file, in
// the add-on list format or the package-index format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "addons/addon_net.h"
#include "shell/app.h"

namespace wm::addons {

struct RegistryAddon {
  std::string id;
  std::string name = "Unnamed addon";
  std::string author = "Unknown author";
  std::string repoUrl;
  std::string description;
  std::string latestVersion = "0.0.0";
  std::string trust = "unverified";
  bool compatible = true;
  std::vector<std::string> games;
};

nlohmann::ordered_json to_json(const RegistryAddon& addon);

// The environment's address (trimmed), then the built-in one.
std::vector<std::string> registry_url_candidates(const AddonNet& net);
shell::Result<std::string> fetch_registry_from_url(const AddonNet& net, const std::string& url);
shell::Result<std::vector<RegistryAddon>> parse_registry_addons(std::string_view text);
shell::Result<std::vector<RegistryAddon>> resolve_registry_addons(const AddonNet& net,
                                                                  const std::optional<std::string>& source);

// Owner and repository of a GitHub link; none for another host, a missing part, or a name
// outside [A-Za-z0-9._-] (or "." or ".."), which could not be put into a download path safely.
std::optional<std::pair<std::string, std::string>> parse_github_owner_repo(const AddonNet& net,
                                                                           std::string_view link);

}  // namespace wm::addons
