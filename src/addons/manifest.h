// The add-on manifest (plugin.manifest.json), the package rules a package must pass, and the
// step that turns a valid manifest into a stored record.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "addons/addon_list.h"
#include "shell/app.h"

namespace wm::addons {

struct AddonManifestEntry {
  std::optional<std::string> main;
  std::optional<std::string> panel;
  std::optional<std::string> data;
};

struct AddonManifest {
  std::string id;
  std::string name;
  std::string version;
  std::optional<std::string> homepage;
  std::optional<std::string> repo_url;
  std::optional<AddonManifestEntry> entry;
  std::optional<std::vector<std::string>> permissions;
  std::optional<std::vector<std::string>> games;
  std::optional<nlohmann::json> contributions;
};

// Reads the manifest text; the JSON reader's text, or the field that is missing or mistyped.
shell::Result<AddonManifest> parse_manifest(std::string_view text);

// Trimmed, lower-cased, "poe1" and "poe2" only, order and repeats kept.
std::vector<std::string> normalize_games(const std::vector<std::string>& games);

// "{label} points to a missing file: {value}" unless the path exists (links followed).
std::optional<std::string> resolve_manifest_entry_path(const std::filesystem::path& package,
                                                       const std::string& value, std::string_view label);

// Steps 1 to 12: everything a package must pass before anything is stored; the record without
// its "enabled" and "pinned" values (taken from the list at storing time), and the pin default.
struct CheckedPackage {
  AddonManifest manifest;
  AddonRecord record;
  bool pin_default = false;
};
shell::Result<CheckedPackage> check_package(const std::filesystem::path& manifest_path,
                                            const std::string& source,
                                            const std::optional<std::string>& trust);

// Steps 13 to 16 with the list mutex held by the caller: "enabled" and "pinned" from an earlier
// record of the id, the record put in place or appended, the list written.
shell::Result<AddonRecord> store_checked_record(shell::App& app, const CheckedPackage& checked);

// The whole step: check, then store under the list mutex.
shell::Result<AddonRecord> install_record_from_manifest(shell::App& app,
                                                        const std::filesystem::path& manifest_path,
                                                        const std::string& source,
                                                        const std::optional<std::string>& trust);

}  // namespace wm::addons
