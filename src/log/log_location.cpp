/*
 * Looks for Client.txt in a fixed series of places and answers with the first path that exists.
 * Each source function turns what one place knows into candidate paths, and everything that
 * touches the system goes through LogLocationPlatform, leaving order, text parsing and naming
 * rules here. detect_log_file takes the lock and calls detect_log_file_blocking, which runs the
 * sources in turn. A source that finds nothing or throws gives way to the next.
 */
#include "log/log_location.h"

#include <mutex>

namespace wm::log {
namespace {

// Held for the whole of detect_log_file. It is not recursive, so a source must not call
// detect_log_file itself.
std::mutex ONE_AT_A_TIME;

std::string_view trim_ascii(std::string_view s) {
  const auto white = [](char c) {
    // '\r' matters here: text is split at '\n' alone, so lines with Windows endings still carry
    // it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

std::string join_all(LogLocationPlatform& os, std::string base,
                     std::initializer_list<std::string_view> parts) {
  // Parts are added one at a time through the platform, so this code never chooses a separator.
  for (auto p : parts) base = os.join(std::move(base), p);
  return base;
}

std::optional<std::string> first_existing(LogLocationPlatform& os,
                                          const std::vector<std::string>& candidates) {
  for (const auto& c : candidates)
    if (os.exists(c)) return c;
  return std::nullopt;
}

std::optional<std::string> from_registry(LogLocationPlatform& os, std::string_view game) {
  auto folder =
      os.read_hkcu_string("Software\\GrindingGearGames\\" + game_folder_name(game), "InstallLocation");
  if (!folder) return std::nullopt;
  return client_log_in(os, *folder);
}

std::optional<std::string> from_steam(LogLocationPlatform& os, std::string_view game) {
  const std::string folder = game_folder_name(game);
  std::vector<std::string> candidates;
  // Candidates keep the order of the libraries, so with the game's log in two of them the earlier
  // library wins.
  for (const auto& lib : steam_library_folders(os))
    candidates.push_back(join_all(os, lib, {"steamapps", "common", folder, "logs", "Client.txt"}));
  return first_existing(os, candidates);
}

std::optional<std::string> from_uninstall_records(LogLocationPlatform& os, std::string_view game) {
  auto folder = os.run_powershell_hidden(uninstall_records_script(game));
  if (!folder) return std::nullopt;
  return client_log_in(os, *folder);
}

std::optional<std::string> from_shortcuts(LogLocationPlatform& os, std::string_view game) {
  // The script lists the shortcuts of both games; shortcut_name_matches sorts them out below.
  auto out = os.run_powershell_hidden(shortcuts_script());
  if (!out) return std::nullopt;
  std::string_view rest = *out;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    // Each line is "name|target". A Windows file name cannot contain '|', so the first one is
    // always the separator.
    const size_t bar = line.find('|');
    if (bar == std::string_view::npos) continue;
    if (!shortcut_name_matches(game, trim_ascii(line.substr(0, bar)))) continue;
    const auto target = trim_ascii(line.substr(bar + 1));
    const auto folder = os.parent(std::string(target));
    if (!folder) continue;
    // A matching shortcut whose folder has no log does not end the search, since a later one may
    // point to the right folder.
    if (auto hit = client_log_in(os, *folder)) return hit;
  }
  return std::nullopt;
}

std::optional<std::string> from_program_files(LogLocationPlatform& os, std::string_view game) {
  const std::string folder = game_folder_name(game);
  std::vector<std::string> candidates;
  for (const auto& base : os.program_files_bases()) {
    // Under each base the game's own installation is tried before a Steam library in its default
    // place, which also covers a Steam whose library list could not be read.
    candidates.push_back(join_all(os, base, {"Grinding Gear Games", folder, "logs", "Client.txt"}));
    candidates.push_back(join_all(os, base, {"Steam", "steamapps", "common", folder, "logs", "Client.txt"}));
  }
  return first_existing(os, candidates);
}

}  // namespace

std::string game_folder_name(std::string_view game) {
  return game == "poe1" ? "Path of Exile" : "Path of Exile 2";
}

std::optional<std::string> client_log_in(LogLocationPlatform& os, const std::string& folder) {
  std::string path = join_all(os, folder, {"logs", "Client.txt"});
  if (!os.exists(path)) return std::nullopt;
  return path;
}

std::vector<std::string> steam_library_folders(LogLocationPlatform& os) {
  std::vector<std::string> roots;
  if (auto registered = os.read_hkcu_string("Software\\Valve\\Steam", "SteamPath"))
    roots.push_back(*registered);
  for (auto& r : os.fixed_steam_roots()) roots.push_back(std::move(r));
  std::vector<std::string> libraries;
  // Roots are not de-duplicated: a root listed twice only costs a second look.
  for (const auto& root : roots) {
    const std::string vdf = join_all(os, root, {"steamapps", "libraryfolders.vdf"});
    // A root without a readable list is skipped. The root itself is not added as a library: only
    // the paths named in its list are.
    if (!os.is_file(vdf)) continue;
    const auto text = os.read_text(vdf);
    if (!text) continue;
    for (auto& lib : parse_steam_library_paths(*text)) libraries.push_back(std::move(lib));
  }
  return libraries;
}

std::vector<std::string> parse_steam_library_paths(std::string_view vdf) {
  std::vector<std::string> out;
  constexpr std::string_view kKey = "\"path\"";
  // Works line by line and ignores the nesting of the format. A line counts only if, once trimmed,
  // it begins with the quoted key, so the word path inside another value is not picked up.
  while (!vdf.empty()) {
    const size_t nl = vdf.find('\n');
    std::string_view line = trim_ascii(vdf.substr(0, nl));
    vdf = nl == std::string_view::npos ? std::string_view{} : vdf.substr(nl + 1);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    const size_t open = line.find('"');
    if (open == std::string_view::npos) continue;
    line.remove_prefix(open + 1);
    // A value without a closing quote runs to the end of the line.
    line = line.substr(0, line.find('"'));
    std::string value;
    value.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
      value.push_back(line[i]);
      // The file doubles its backslashes, so the second of a pair is skipped: D:\\Games becomes
      // D:\Games. A single backslash, and a Linux path, pass unchanged.
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') ++i;
    }
    out.push_back(std::move(value));
  }
  return out;
}

std::string uninstall_records_script(std::string_view game) {
  // 'Path of Exile*' also matches the second game's name, so the first game's filter has to
  // exclude it. Both filters demand an InstallLocation, or the first record taken could be one
  // without a folder.
  const std::string filter =
      game == "poe1"
          ? "$_.DisplayName -like 'Path of Exile*' -and $_.DisplayName -notlike 'Path of Exile 2*' -and "
            "$_.InstallLocation"
          : "$_.DisplayName -like 'Path of Exile 2*' -and $_.InstallLocation";
  // Three keys are read because 64-bit, 32-bit and per-user installations are recorded apart; a
  // key that does not exist is passed over silently.
  return "$keys = "
         "@('HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\*','HKLM:"
         "\\Software\\WOW6432Node\\"
         "Microsoft\\Windows\\CurrentVersion\\Uninstall\\*','HKCU:"
         "\\Software\\Microsoft\\Windows\\CurrentVersion\\"
         "Uninstall\\*'); (Get-ItemProperty $keys -ErrorAction SilentlyContinue | Where-Object { " +
         filter + " } | Select-Object -First 1).InstallLocation";
}

std::string shortcuts_script() {
  // CreateShortcut on an existing .lnk loads it, and as Save is never called the shortcut is only
  // read. Start menu and desktop are each covered for all users and for the current one.
  return "$sh = New-Object -ComObject WScript.Shell; Get-ChildItem "
         "\"$env:ProgramData\\Microsoft\\Windows\\Start "
         "Menu\\Programs\", \"$env:APPDATA\\Microsoft\\Windows\\Start Menu\\Programs\", "
         "\"$env:PUBLIC\\Desktop\", "
         "\"$env:USERPROFILE\\Desktop\" -Recurse -Filter 'Path of Exile*.lnk' -ErrorAction SilentlyContinue "
         "| "
         "ForEach-Object { $_.BaseName + '|' + $sh.CreateShortcut($_.FullName).TargetPath }";
}

bool shortcut_name_matches(std::string_view game, std::string_view name) {
  // Lengths count characters; a name that begins with the ASCII "Path of Exile 2" has more
  // than 14 characters exactly when it has more than 14 bytes.
  const bool second_game = name.size() > 14 && name.starts_with("Path of Exile 2");
  // Any name that is not the second game's counts as the first game's. That relies on the script
  // listing only names that begin with "Path of Exile".
  return game == "poe1" ? !second_game : second_game;
}

std::vector<std::string> windows_program_files_bases(std::optional<std::string> env_x86,
                                                     std::optional<std::string> env) {
  std::vector<std::string> bases;
  if (env_x86) bases.push_back(std::move(*env_x86));
  if (env) bases.push_back(std::move(*env));
  // These may repeat the values from the environment; a repeated base only means the same paths
  // are tested again.
  bases.emplace_back("C:\\Program Files (x86)");
  bases.emplace_back("C:\\Program Files");
  return bases;
}

std::optional<std::string> path_in_wine_prefix(const std::string& prefix, std::string_view windows_path) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (windows_path.size() < 2 || !letter(windows_path[0]) || windows_path[1] != ':') return std::nullopt;
  // "C:game.exe" is refused, because it is relative to the drive's current folder, which is not
  // known here. A bare "C:" is accepted.
  if (windows_path.size() > 2 && windows_path[2] != '\\' && windows_path[2] != '/') return std::nullopt;
  std::string out = prefix;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out += "dosdevices/";
  // Setting bit 0x20 lowers an ASCII letter, and the check above has ensured it is one. With
  // prefix "/p", "C:\Games\x.exe" becomes "/p/dosdevices/c:/Games/x.exe".
  out.push_back(static_cast<char>(windows_path[0] | 0x20));  // Wine names the links in lower case
  out.push_back(':');
  for (char c : windows_path.substr(2)) out.push_back(c == '\\' ? '/' : c);
  return out;
}

std::optional<std::string> detect_log_from_game_window(LogLocationPlatform& os, std::string_view game) {
  // Catches for itself, as it is also called directly and not only from the loop over the sources.
  try {
    auto exe = os.running_game_executable(game);
    if (!exe) return std::nullopt;
    auto folder = os.parent(*exe);
    if (!folder) return std::nullopt;
    return client_log_in(os, *folder);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::string> detect_log_file_blocking(LogLocationPlatform& os, std::string_view game) {
  using Source = std::optional<std::string> (*)(LogLocationPlatform&, std::string_view);
  // The PowerShell sources are the slow ones, so they come after everything that is quick.
  static constexpr Source kSources[] = {detect_log_from_game_window, from_registry,  from_steam,
                                        from_uninstall_records,      from_shortcuts, from_program_files};
  for (Source source : kSources) {
    // The try is inside the loop, so a source that throws costs only its own place and the later
    // ones still run.
    try {
      if (auto hit = source(os, game)) return hit;
    } catch (...) {
      // A place that cannot be looked at is a place without the log.
    }
  }
  return std::nullopt;
}

std::optional<std::string> detect_log_file(LogLocationPlatform& os, std::string_view game) {
  // The lock is taken inside the try because locking a mutex can itself throw.
  try {
    std::lock_guard lock(ONE_AT_A_TIME);
    return detect_log_file_blocking(os, game);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace wm::log
