// The places of the log search on Linux, where the game runs under Steam's compatibility
// layer: Steam keeps its libraries in libraryfolders.vdf as on Windows, with Linux paths, and
// the running game's Windows executable maps into its prefix's drive links. There is no
// registry, no PowerShell and no Program Files here.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "log/log_location.h"
#include "overlay/discovery.h"
#include "overlay/overlay_commands.h"

namespace wm::log {
namespace {

class LinuxLogLocation final : public LogLocationPlatform {
 public:
  std::optional<std::string> running_game_executable(std::string_view game) override {
    auto* ws = overlay_window_system();
    if (!ws) return std::nullopt;
    const auto window = overlay::find_window_for_game(*ws, game);
    if (!window) return std::nullopt;
    const uint32_t pid = ws->process_id(window->hwnd);
    const auto exe = ws->process_executable(pid);
    if (!exe || exe->empty()) return std::nullopt;
    if (exe->front() == '/') return exe;  // a native program
    const auto prefix = ws->process_prefix(pid);
    if (!prefix) return std::nullopt;
    return path_in_wine_prefix(*prefix, *exe);
  }
  std::optional<std::string> read_hkcu_string(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> run_powershell_hidden(const std::string&) override { return std::nullopt; }

  std::vector<std::string> fixed_steam_roots() override {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    const std::filesystem::path h(home);
    return {(h / ".steam" / "steam").string(), (h / ".local" / "share" / "Steam").string(),
            (h / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam").string()};
  }
  std::vector<std::string> program_files_bases() override { return {}; }

  bool exists(const std::string& path) override {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }
  bool is_file(const std::string& path) override {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  }
  std::optional<std::string> read_text(const std::string& path) override {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
  }
  std::string join(std::string base, std::string_view part) override {
    return (std::filesystem::path(std::move(base)) / std::filesystem::path(part)).string();
  }
  std::optional<std::string> parent(const std::string& path) override {
    const std::filesystem::path p(path);
    if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
    return p.parent_path().string();
  }
};

}  // namespace

LogLocationPlatform& system_log_location() {
  static LinuxLogLocation platform;
  return platform;
}

}  // namespace wm::log
