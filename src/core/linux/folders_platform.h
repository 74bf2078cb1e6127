// The program's folders on Linux (through core/folders.h). Header-only on purpose: the shell's
// mock runtime resolves its folders with these too, and the shell library cannot link against
// the host library.
//
//   roaming      $APPDATA when set, else $XDG_CONFIG_HOME, else ~/.config
//   config       <roaming>/com.cinderwell.wickmere   (settings, add-ons)
//   crash log    <roaming>/Wickmere/logs
//   data         $XDG_DATA_HOME (else ~/.local/share)/com.cinderwell.wickmere   (web data)
//   documents    the XDG documents folder, else ~/Documents
//   temporary    $XDG_RUNTIME_DIR/com.cinderwell.wickmere, else a private mkdtemp folder
#pragma once

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace wm::folders {

inline constexpr const char* kIdentifier = "com.cinderwell.wickmere";
inline constexpr const char* kProductName = "Wickmere";

namespace detail {
// An environment variable that is set and not empty.
inline std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}
// XDG base folders must be absolute; a relative one is ignored.
inline std::optional<std::filesystem::path> xdg_env(const char* name) {
  auto value = env(name);
  if (!value || (*value)[0] != '/') return std::nullopt;
  return std::filesystem::path(*value);
}
}  // namespace detail

inline std::optional<std::filesystem::path> home() {
  if (auto h = detail::env("HOME")) return std::filesystem::path(*h);
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
    return std::filesystem::path(pw->pw_dir);
  return std::nullopt;
}

inline std::optional<std::filesystem::path> config_home() {
  if (auto x = detail::xdg_env("XDG_CONFIG_HOME")) return x;
  if (auto h = home()) return *h / ".config";
  return std::nullopt;
}

inline std::optional<std::filesystem::path> roaming() {
  if (auto a = detail::env("APPDATA")) return std::filesystem::path(*a);
  return config_home();
}

inline std::optional<std::filesystem::path> app_config() {
  if (auto r = roaming()) return *r / kIdentifier;
  return std::nullopt;
}

inline std::optional<std::filesystem::path> crash_logs() {
  if (auto r = roaming()) return *r / kProductName / "logs";
  return std::nullopt;
}

inline std::optional<std::filesystem::path> app_data() {
  if (auto x = detail::xdg_env("XDG_DATA_HOME")) return *x / kIdentifier;
  if (auto h = home()) return *h / ".local" / "share" / kIdentifier;
  return std::nullopt;
}

// The value of one entry of user-dirs.dirs (lines such as XDG_DOCUMENTS_DIR="$HOME/Documents"),
// with $HOME expanded; none when the entry is missing, malformed or not absolute.
inline std::optional<std::filesystem::path> parse_user_dirs(std::string_view text, std::string_view name,
                                                            const std::filesystem::path& home_dir) {
  std::istringstream in{std::string(text)};
  std::string line;
  std::optional<std::filesystem::path> found;
  while (std::getline(in, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (l.empty() || l.front() == '#' || !l.starts_with(name)) continue;
    l.remove_prefix(name.size());
    if (l.empty() || l.front() != '=') continue;
    l.remove_prefix(1);
    if (l.size() < 2 || l.front() != '"') continue;
    const auto close = l.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = l.substr(1, close - 1);
    std::string expanded;
    if (value.starts_with("$HOME")) {
      expanded = home_dir.string();
      expanded += value.substr(5);
    } else {
      expanded = std::string(value);
    }
    if (expanded.empty() || expanded.front() != '/') continue;
    // "$HOME/" alone means the folder is disabled; it is not the documents folder.
    if (std::filesystem::path(expanded).lexically_normal() == home_dir.lexically_normal() / "") continue;
    found = std::filesystem::path(expanded);  // the last entry wins, as for the shell that sources it
  }
  return found;
}

// A user folder of user-dirs.dirs (key such as "XDG_DOCUMENTS_DIR"), else ~/<fallback>. Every
// caller asks here, so the page and the host always agree on the folder.
inline std::optional<std::filesystem::path> user_dir(std::string_view key, const char* fallback) {
  const auto h = home();
  if (!h) return std::nullopt;
  if (auto c = config_home()) {
    std::ifstream in(*c / "user-dirs.dirs");
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      if (auto d = parse_user_dirs(text.str(), key, *h)) return d;
    }
  }
  return *h / fallback;
}

inline std::optional<std::filesystem::path> documents() { return user_dir("XDG_DOCUMENTS_DIR", "Documents"); }

// A folder only this user can enter, made once per process. Never a guessable name in a shared
// /tmp: the runtime folder is private by definition, and mkdtemp picks an unpredictable name.
inline std::optional<std::filesystem::path> private_temp() {
  static std::mutex mutex;
  static std::optional<std::filesystem::path> made;
  std::lock_guard lock(mutex);
  if (made && std::filesystem::is_directory(*made)) return made;
  if (auto runtime = detail::xdg_env("XDG_RUNTIME_DIR")) {
    const auto dir = *runtime / kIdentifier;
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
      struct stat st {};
      if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
        made = dir;
        return made;
      }
    }
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "wickmere-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  made = std::filesystem::path(pattern);
  return made;
}

}  // namespace wm::folders
