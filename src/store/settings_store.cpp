#include "store/settings_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/crash_log.h"
#include "core/outside_json.h"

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
  // Strict: no comments, nothing after the object, UTF-8 checked inside strings, and no deeper
  // than any outside document may be (a flat map of texts is one level deep).
  auto doc = parse_outside_json(text);
  if (!doc || !doc.value->is_object()) return std::nullopt;
  const json& j = *doc.value;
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

class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

enum class ReadKind { Text, Missing, Unusable, Failed };
struct ReadOutcome {
  ReadKind kind;
  std::string text;   // Text
  std::string error;  // Failed
};

// Reads the file whole. Never blocks on a pipe or a device, never reads more than the cap.
ReadOutcome read_settings_bytes(const fs::path& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer, and the window never appears.
  FdGuard fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int e = errno;
    if (e == ENOENT) return {ReadKind::Missing, {}, {}};
    if (e == ENXIO || e == ENODEV) return {ReadKind::Unusable, {}, {}};  // a socket or an absent device
    return {ReadKind::Failed, {}, errno_text(e)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {ReadKind::Failed, {}, errno_text(errno)};
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxSettingsFile)
    return {ReadKind::Unusable, {}, {}};
  std::string text;
  text.resize(static_cast<size_t>(st.st_size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == text.size()) {
      if (text.size() > kMaxSettingsFile) return {ReadKind::Unusable, {}, {}};  // it grew while read
      text.resize(std::min<size_t>(text.size() * 2, kMaxSettingsFile + 1));
    }
    const ssize_t n = ::read(fd.get(), text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {ReadKind::Failed, {}, errno_text(errno)};
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > kMaxSettingsFile) return {ReadKind::Unusable, {}, {}};
  text.resize(have);
  return {ReadKind::Text, std::move(text), {}};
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

// Takes the folder's advisory lock, which every save of every instance holds: a second process
// (the single-instance rule gives way when its folder is unusable) then waits its turn.
std::optional<std::string> lock_folder(int dir_fd) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (::flock(dir_fd, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno_text(errno);
    if (std::chrono::steady_clock::now() >= give_up) return "the settings are being saved by another process";
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Temporary files of saves that never finished. Only called under the folder's lock, when no
// other save can be using one.
void remove_stale_temporaries(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix)) fs::remove(it->path(), ec);
  }
}

std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  char text[64];
  std::snprintf(text, sizeof(text), "-%d-%u-%08x", static_cast<int>(::getpid()), counter++, random());
  return text;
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
  const fs::path folder = target.parent_path();
  const std::string temp_prefix = target.filename().string() + ".tmp";

  FdGuard dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno_text(errno);
  if (auto error = lock_folder(dir.get())) return error;  // released when dir is closed
  remove_stale_temporaries(folder, temp_prefix);

  // A name of its own, so that no other writer can truncate the file while it is written.
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temp = folder / (temp_prefix + unique_suffix());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno_text(errno);
  }
  if (fd < 0) return errno_text(EEXIST);
  // The replacement keeps the permissions the user gave the file.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
  auto error = write_all(fd, text);
  // Without this the rename can reach the disk before the data does, and a power loss then
  // leaves an empty settings.json, which the next start sets aside: every setting lost.
  if (!error && ::fsync(fd) != 0) error = errno_text(errno);
  if (::close(fd) != 0 && !error) error = errno_text(errno);
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno_text(errno);
  if (error) {
    ::unlink(temp.c_str());
    return error;
  }
  // Make the rename itself durable. A folder that cannot be synced does not undo the save.
  (void)::fsync(dir.get());
  return std::nullopt;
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
