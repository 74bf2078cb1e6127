// The installed add-on list: one JSON array of records under one settings key, read afresh by
// every operation and written back whole by every change; the add-ons folder beside
// settings.json, one folder per add-on, named by the id rule.
//
// Every change holds list_mutex() from its read to its write (taken before the settings
// store's own lock), so a registry installation on a worker thread and a flag change on the
// main thread never overwrite each other. No download ever runs under it.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace wm::addons {

inline constexpr const char* kAddonsStateKey = "TALLOWMARK_ADDONS_STATE_V1";

struct AddonRecord {
  std::string id;
  std::string name;
  std::string version;
  bool enabled = true;
  std::string trust;
  std::string source;
  std::vector<std::string> permissions;
  bool hasUpdate = false;
  std::optional<std::string> updateVersion;
  std::optional<std::string> lastError;
  bool hasPanel = false;
  bool pinned = false;
  std::optional<std::string> panelTitle;
  std::vector<std::string> games;

  bool operator==(const AddonRecord&) const = default;
};

// The record as the list stores and the commands answer it, keys in their fixed order.
nlohmann::ordered_json to_json(const AddonRecord& record);
// One record by the reading rules; none when it is unreadable (a missing required key, a
// wrong type, a repeated key).
std::optional<AddonRecord> record_from_json(const nlohmann::json& value);
// A stored list text; none when the text or any one record is unreadable.
std::optional<std::vector<AddonRecord>> parse_addons(std::string_view text);
std::string serialize_addons(const std::vector<AddonRecord>& list);

// The list as stored; empty for a missing key or an unreadable value. Never fails.
std::vector<AddonRecord> read_addons(shell::App& app);
// Stores the list and saves the settings file, also when the list is unchanged. A stored value
// that did not read is first saved beside settings.json as addons.unreadable-<unix>.json, so
// the records it held can still be recovered by hand. The save's error text, or none.
std::optional<std::string> write_addons(shell::App& app, const std::vector<AddonRecord>& list);

// Held by every change from its read to its write.
std::mutex& list_mutex();
// Test seam: runs between a change's read and its write, with list_mutex() held.
void set_change_pause_for_testing(std::function<void()> pause);
void change_pause();

// <configuration folder>/addons, created with its parents; or the error text.
shell::Result<std::filesystem::path> addons_dir(shell::App& app);

// The folder name for an id, or "Invalid addon id: {}". "cache" (in any case) is the add-on
// cache folder's name and is refused as well.
shell::Result<std::string> sanitize_id(std::string_view id);

// The four list commands' bodies; each answers null or its error text.
std::optional<std::string> set_enabled(shell::App& app, const std::string& id, bool enabled);
std::optional<std::string> set_pinned(shell::App& app, const std::string& id, bool pinned);
std::optional<std::string> uninstall(shell::App& app, const std::string& id);

}  // namespace wm::addons
