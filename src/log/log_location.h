// Finding the game's client log without asking the player. The order of the places to look
// is fixed here; what each place is on a given system is behind LogLocationPlatform, so that
// the order can be tested with a fake and each system answers only for what it has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm::log {

class LogLocationPlatform {
 public:
  virtual ~LogLocationPlatform() = default;

  // The executable of the running game's window, as a path of this system; none when the game
  // is not running or its window cannot be found.
  virtual std::optional<std::string> running_game_executable(std::string_view game) = 0;
  // A string value under HKEY_CURRENT_USER, trimmed; none where there is no registry.
  virtual std::optional<std::string> read_hkcu_string(std::string_view key, std::string_view value) = 0;
  // The trimmed standard output of a hidden PowerShell run; none where there is none.
  virtual std::optional<std::string> run_powershell_hidden(const std::string& script) = 0;
  // Steam folders that exist by convention on this system, in the order to try them.
  virtual std::vector<std::string> fixed_steam_roots() = 0;
  // The folders programs are installed under, in the order to try them; empty where that
  // layout does not exist.
  virtual std::vector<std::string> program_files_bases() = 0;

  virtual bool exists(const std::string& path) = 0;
  virtual bool is_file(const std::string& path) = 0;
  virtual std::optional<std::string> read_text(const std::string& path) = 0;
  virtual std::string join(std::string base, std::string_view part) = 0;
  virtual std::optional<std::string> parent(const std::string& path) = 0;
};

// "Path of Exile" for exactly "poe1", "Path of Exile 2" for anything else.
std::string game_folder_name(std::string_view game);

// <folder>/logs/Client.txt when it exists.
std::optional<std::string> client_log_in(LogLocationPlatform& os, const std::string& folder);

// The library folders listed in a libraryfolders.vdf text, in order.
std::vector<std::string> parse_steam_library_paths(std::string_view vdf);

// Every Steam library folder the search knows of, in the order it tries them: those listed by
// each Steam root (the registered one, then the usual places).
std::vector<std::string> steam_library_folders(LogLocationPlatform& os);

// The two PowerShell scripts of the search, for a game.
std::string uninstall_records_script(std::string_view game);
std::string shortcuts_script();

// Whether a shortcut's name belongs to the game.
bool shortcut_name_matches(std::string_view game, std::string_view name);

// The Windows installation bases: PROGRAMFILES(X86) and PROGRAMFILES when set (given by
// env_x86 and env), then the two usual folders.
std::vector<std::string> windows_program_files_bases(std::optional<std::string> env_x86,
                                                     std::optional<std::string> env);

// A Windows path of a program that runs under Wine, as a path of this system: the drive's link
// in the prefix's "dosdevices" folder, then the rest with forward slashes. None for a path
// without a drive letter.
std::optional<std::string> path_in_wine_prefix(const std::string& prefix, std::string_view windows_path);

// The running game's log: the logs folder beside its executable.
std::optional<std::string> detect_log_from_game_window(LogLocationPlatform& os, std::string_view game);

// Every source in order; the first that exists. Never throws.
std::optional<std::string> detect_log_file_blocking(LogLocationPlatform& os, std::string_view game);

// The search under the process-wide lock ONE_AT_A_TIME, so that at most one runs at a time and
// further calls wait their turn. Never throws.
std::optional<std::string> detect_log_file(LogLocationPlatform& os, std::string_view game);

// This system's places.
LogLocationPlatform& system_log_location();

}  // namespace wm::log
