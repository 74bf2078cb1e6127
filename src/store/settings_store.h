// The settings store: a map from key text to value text, loaded from settings.json in the
// application configuration folder on first use and written back whole after every change.
//
// One lock guards the map, its loading and every save, so saves never overlap and the file
// always holds one consistent map. The lock is held through RAII: an operation that throws
// releases it, and the next one uses the map as it was left.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.h"

namespace wm {

using SettingsMap = std::map<std::string, std::string>;

// The largest settings.json the store reads (a larger one is set aside), and the most one key
// and its value may hold together.
inline constexpr size_t kMaxSettingsFile = 64 * 1024 * 1024;
inline constexpr size_t kMaxSettingsValue = 16 * 1024 * 1024;

class SettingsStore {
 public:
  // The value under key, loading the file first if needed.
  std::optional<std::string> get(shell::App& app, const std::string& key);
  // Stores value; an equal value is not written again. Error text of a failed save (the map
  // keeps the new value either way).
  std::optional<std::string> set(shell::App& app, const std::string& key, const std::string& value);
  // Removes key; an absent key writes nothing.
  std::optional<std::string> remove(shell::App& app, const std::string& key);
  // Stores value and saves, also when it is unchanged (writers that own a whole key).
  std::optional<std::string> write(shell::App& app, const std::string& key, const std::string& value);

  bool loaded() const;

 private:
  SettingsMap& map(shell::App& app);                 // caller holds mutex_
  std::optional<std::string> save(shell::App& app);  // caller holds mutex_
  mutable std::mutex mutex_;
  std::optional<SettingsMap> map_;
  // Why settings.json could not be read at load; every save then answers it.
  std::optional<std::string> read_error_;
};

// <configuration folder>/settings.json, creating the folder; or the error text.
shell::Result<std::filesystem::path> settings_path(shell::App& app);

// The map in settings.json. A missing file is an empty map. A file read whole that is not a
// JSON object of texts (not JSON, another encoding, a byte-order mark, an empty file), and one
// that is no regular file (a pipe, a device, a folder) or is larger than kMaxSettingsFile, is
// moved to settings.unreadable-<unix seconds>.json (copied if it cannot be moved) and the map is
// empty. When a key occurs twice, its last value counts.
//
// A file that exists but cannot be read (no access, no descriptors left, an I/O error) stays
// where it is: the map is empty and read_error says why, and the store then refuses to save
// over it.
struct SettingsLoad {
  SettingsMap map;
  std::optional<std::string> read_error;
};
SettingsLoad load_settings(shell::App& app);
SettingsMap load_settings_file(shell::App& app);  // the map of load_settings; never fails

// The content of settings.json as a map, or none when it is not one of ours.
std::optional<SettingsMap> parse_settings_text(std::string_view text);

// Writes the map to a temporary file of its own beside settings.json, flushes it to disk,
// renames it over settings.json and flushes the folder, so a power loss leaves either the old
// file or the new one, never an empty one. Every save holds the folder's advisory lock, so
// two processes never write at once. When settings.json is a symbolic link, the file it points
// to is replaced and the link stays. The error text of the failing step, or none.
std::optional<std::string> save_settings_file(shell::App& app, const SettingsMap& map);

// The text settings.json holds for a map: 2-space indentation, "{}" when empty, no line end.
// Throws on a text that is not valid UTF-8.
std::string serialize_settings(const SettingsMap& map);

// The value under key in the application's store (a copy), or none.
std::optional<std::string> read_setting(shell::App& app, const std::string& key);

// The application's store; a fault when none is managed.
SettingsStore& settings_store(shell::App& app);

}  // namespace wm
