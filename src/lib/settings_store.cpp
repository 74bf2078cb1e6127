#include "lib/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "lib/crash_log.h"

namespace wm {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string errno_text(int error) { return std::strerror(error); }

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

std::optional<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

void set_aside(const fs::path& path) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long secs =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
  const fs::path aside = path.parent_path() / ("settings.unreadable-" + std::to_string(secs) + ".json");
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) fs::copy_file(path, aside, fs::copy_options::overwrite_existing, ec);
}

std::optional<std::string> write_all(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_text(errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return std::nullopt;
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

SettingsMap load_settings_file(shell::App& app) {
  auto path = settings_path(app);
  if (!path.ok()) return {};
  if (auto text = read_whole(*path.value)) {
    if (auto map = parse_settings(*text)) return std::move(*map);
  }
  std::error_code ec;
  (void)fs::symlink_status(*path.value, ec);
  if (ec) return {};  // as a rule: there is no such file
  set_aside(*path.value);
  return {};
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
  const fs::path& target = *path.value;
  const fs::path temp = target.parent_path() / "settings.json.tmp";

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno_text(errno);
  auto error = write_all(fd, text);
  // Without this the rename can reach the disk before the data does, and a power loss then
  // leaves an empty settings.json, which the next start sets aside: every setting lost.
  if (!error && ::fsync(fd) != 0) error = errno_text(errno);
  if (::close(fd) != 0 && !error) error = errno_text(errno);
  if (error) return error;

  if (::rename(temp.c_str(), target.c_str()) != 0) return errno_text(errno);
  // Make the rename itself durable. A folder that cannot be synced does not undo the save.
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

SettingsMap& SettingsStore::map(shell::App& app) {
  if (!map_) map_ = load_settings_file(app);
  return *map_;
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
  m[key] = value;
  return save_settings_file(app, m);
}

std::optional<std::string> SettingsStore::remove(shell::App& app, const std::string& key) {
  std::lock_guard lock(mutex_);
  auto& m = map(app);
  if (m.erase(key) == 0) return std::nullopt;
  return save_settings_file(app, m);
}

std::optional<std::string> SettingsStore::write(shell::App& app, const std::string& key,
                                                const std::string& value) {
  std::lock_guard lock(mutex_);
  auto& m = map(app);
  m[key] = value;
  return save_settings_file(app, m);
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
