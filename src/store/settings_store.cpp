#include "store/settings_store.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "core/crash_log.h"
#include "store/settings_file.h"

namespace wm {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::optional<SettingsMap> parse_settings(const std::string& text) {
  // The parser would skip a byte-order mark; such a file was not written by us.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    return std::nullopt;
  // Strict: no comments, nothing after the object, UTF-8 checked inside strings.
  json j = json::parse(text, nullptr, false, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  SettingsMap map;
  for (const auto& [key, value] : j.items()) {
    if (!value.is_string()) return std::nullopt;
    map[key] = value.get<std::string>();
  }
  return map;
}

void set_aside(const fs::path& path) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long secs =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
  const fs::path aside = path.parent_path() / ("settings.unreadable-" + std::to_string(secs) + ".json");
  std::error_code ec;
  fs::rename(path, aside, ec);
  // Copying is for regular files only: a pipe or a device would never end.
  if (ec && fs::is_regular_file(fs::symlink_status(path, ec)))
    fs::copy_file(path, aside, fs::copy_options::overwrite_existing, ec);
}

std::optional<std::string> value_refusal(const std::string& key, const std::string& value) {
  if (key.size() + value.size() > kMaxSettingsValue)
    return "the value is too large to store (at most " + std::to_string(kMaxSettingsValue / (1024 * 1024)) +
           " MiB)";
  return std::nullopt;
}

// The file a save must replace: settings.json itself, or where its link points, so that a
// link kept by a dotfile manager stays a link and its target stays current.
fs::path save_target(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p;
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) return p;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

}  // namespace

shell::Result<fs::path> settings_path(shell::App& app) {
  auto dir = app.app_config_dir();
  if (!dir.ok()) return shell::Result<fs::path>::failure(dir.error);
  std::error_code ec;
  fs::create_directories(*dir.value, ec);
  if (ec) return shell::Result<fs::path>::failure(ec.message());
  return shell::Result<fs::path>::success(*dir.value / "settings.json");
}

SettingsLoad load_settings(shell::App& app) {
  auto path = settings_path(app);
  if (!path.ok()) return {};
  ReadOutcome read = read_settings_bytes(*path.value);
  switch (read.kind) {
    case ReadKind::Missing:
      return {};
    case ReadKind::Failed:
      // The settings may be fine; we just could not read them now. Setting the file aside or
      // saving over it would throw them all away.
      return {{}, std::move(read.error)};
    case ReadKind::Text:
      if (auto map = parse_settings(read.text)) return {std::move(*map), std::nullopt};
      break;
    case ReadKind::Unusable:
      break;
  }
  set_aside(*path.value);
  return {};
}

SettingsMap load_settings_file(shell::App& app) { return load_settings(app).map; }

std::optional<SettingsMap> parse_settings_text(std::string_view text) {
  return parse_settings(std::string(text));
}

std::string serialize_settings(const SettingsMap& map) {
  json j = json::object();
  for (const auto& [key, value] : map) j[key] = value;
  return j.dump(2);
}

std::optional<std::string> save_settings_file(shell::App& app, const SettingsMap& map) {
  auto path = settings_path(app);
  if (!path.ok()) return path.error;
  std::string text;
  try {
    text = serialize_settings(map);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  const fs::path target = save_target(*path.value);
  return replace_settings_file(target, text);
}

SettingsMap& SettingsStore::map(shell::App& app) {
  if (!map_) {
    SettingsLoad load = load_settings(app);
    map_ = std::move(load.map);
    read_error_ = std::move(load.read_error);
  }
  return *map_;
}

std::optional<std::string> SettingsStore::save(shell::App& app) {
  // A file we could not read is never written over: it may hold everything the user set.
  if (read_error_) return read_error_;
  return save_settings_file(app, *map_);
}

bool SettingsStore::loaded() const {
  std::lock_guard lock(mutex_);
  return map_.has_value();
}

std::optional<std::string> SettingsStore::get(shell::App& app, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto& m = map(app);
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> SettingsStore::set(shell::App& app, const std::string& key,
                                              const std::string& value) {
  std::lock_guard lock(mutex_);
  auto& m = map(app);
  auto it = m.find(key);
  if (it != m.end() && it->second == value) return std::nullopt;
  if (auto refused = value_refusal(key, value)) return refused;
  m[key] = value;
  return save(app);
}

std::optional<std::string> SettingsStore::remove(shell::App& app, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto& m = map(app);
  if (m.erase(key) == 0) return std::nullopt;
  return save(app);
}

std::optional<std::string> SettingsStore::write(shell::App& app, const std::string& key,
                                                const std::string& value) {
  std::lock_guard lock(mutex_);
  auto& m = map(app);
  if (auto refused = value_refusal(key, value)) return refused;
  m[key] = value;
  return save(app);
}

SettingsStore& settings_store(shell::App& app) {
  auto store = app.states().get<SettingsStore>();
  if (!store) fault("state SettingsStore is not managed");
  return *store;
}

std::optional<std::string> read_setting(shell::App& app, const std::string& key) {
  return settings_store(app).get(app, key);
}

}  // namespace wm
