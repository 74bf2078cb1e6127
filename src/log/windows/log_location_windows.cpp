// The places of the log search on Windows: the running game's executable, the registry, hidden
// PowerShell runs and the Program Files folders, as the search expects them.
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/paths.h"
#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"
#include "log/log_location.h"
#include "overlay/discovery.h"

namespace wm::log {
namespace {

// Long enough for a cold PowerShell start on a busy machine; a run that takes longer ends with
// everything it started, and the search goes on without its answer.
constexpr auto kPowerShellLimit = std::chrono::seconds(30);

std::string trimmed(std::string text) {
  const auto not_space = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
  // The two ends close in on each other, so text made only of blanks meets at one point and gives
  // an empty string.
  size_t begin = 0, end = text.size();
  while (begin < end && !not_space(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && !not_space(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::optional<std::string> env(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  // A variable set to nothing counts as unset, so callers never get an empty path base.
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return win::narrow(value);
}

class WindowsLogLocation final : public LogLocationPlatform {
 public:
  // Each step can come up empty: no window system, no window for the game, or no readable
  // executable path. All of them give the same nullopt.
  std::optional<std::string> running_game_executable(std::string_view game) override {
    auto* ws = overlay::system_window_system();
    if (!ws) return std::nullopt;
    const auto window = overlay::find_window_for_game(*ws, game);
    if (!window) return std::nullopt;
    const auto exe = ws->process_executable(ws->process_id(window->hwnd));
    if (!exe || exe->empty()) return std::nullopt;
    return exe;
  }

  std::optional<std::string> read_hkcu_string(std::string_view key, std::string_view value) override {
    const std::wstring k = win::widen(key), v = win::widen(value);
    // The first call only asks for the size in bytes, the second fetches the data. A value that
    // grows in between no longer fits, fails the second call and counts as absent.
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), v.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < 2)
      return std::nullopt;
    // The extra zeroed character guarantees a terminator for wcslen below. "C:" with its
    // terminator takes 6 bytes, so the buffer holds 4 characters and is then cut to 2.
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, k.c_str(), v.c_str(), RRF_RT_REG_SZ, nullptr, data.data(), &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    data.resize(std::wcslen(data.c_str()));
    std::string text = trimmed(win::narrow(data));
    if (text.empty()) return std::nullopt;
    return text;
  }

  std::optional<std::string> run_powershell_hidden(const std::string& script) override {
    const auto run = win::run_hidden(
        win::windows_powershell(),
        {L"-NoProfile", L"-NonInteractive", L"-WindowStyle", L"Hidden", L"-Command", win::widen(script)},
        kPowerShellLimit);
    // The answer is judged by the run having started, ended in time and printed something other
    // than blanks. The output arrives in the console's OEM code page and is converted before
    // trimming.
    if (!run.started || run.timed_out) return std::nullopt;
    std::string text = trimmed(win::oem_to_utf8(run.output));
    if (text.empty()) return std::nullopt;
    return text;
  }

  std::vector<std::string> fixed_steam_roots() override {
    return {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"};
  }
  std::vector<std::string> program_files_bases() override {
    return windows_program_files_bases(env(L"PROGRAMFILES(X86)"), env(L"PROGRAMFILES"));
  }

  bool exists(const std::string& path) override {
    // The error_code overload turns a failed lookup, such as a denied folder, into false instead
    // of an exception. is_file relies on the same.
    std::error_code ec;
    return std::filesystem::exists(wm::path_from_utf8(path), ec);
  }
  bool is_file(const std::string& path) override {
    std::error_code ec;
    return std::filesystem::is_regular_file(wm::path_from_utf8(path), ec);
  }
  std::optional<std::string> read_text(const std::string& path) override {
    // Binary mode keeps CR LF pairs as they are in the file. An empty file gives an empty string,
    // while nullopt means it could not be opened or read.
    std::ifstream in(wm::path_from_utf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
  }
  std::string join(std::string base, std::string_view part) override {
    // The path operator replaces the base when part is itself absolute.
    return wm::path_to_utf8(wm::path_from_utf8(base) / wm::path_from_utf8(part));
  }
  std::optional<std::string> parent(const std::string& path) override {
    const auto p = wm::path_from_utf8(path);
    if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
    return wm::path_to_utf8(p.parent_path());
  }
};

}  // namespace

LogLocationPlatform& system_log_location() {
  // Built on the first call and kept until the program exits; callers borrow the reference and
  // must not delete it.
  static WindowsLogLocation platform;
  return platform;
}

}  // namespace wm::log
