// The program's folders on Windows (through core/folders.h).
//
//   roaming      %APPDATA% (none when it is unset: the crash log then writes no file)
//   config       <roaming>\com.cinderwell.wickmere   (settings, add-ons)
//   crash log    <roaming>\Wickmere\logs
//   data         <roaming>\com.cinderwell.wickmere   (web data)
//   documents    the known Documents folder
//   temporary    the user's temporary folder (GetTempPathW)\com.cinderwell.wickmere
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace wm::folders {

inline constexpr const char* kIdentifier = "com.cinderwell.wickmere";
inline constexpr const char* kProductName = "Wickmere";

std::optional<std::filesystem::path> roaming();
std::optional<std::filesystem::path> app_config();
std::optional<std::filesystem::path> crash_logs();
std::optional<std::filesystem::path> app_data();
std::optional<std::filesystem::path> documents();
// A known user folder by its XDG key ("XDG_DOWNLOAD_DIR", "XDG_DESKTOP_DIR",
// "XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR"), else <profile>\<fallback>.
std::optional<std::filesystem::path> user_dir(std::string_view key, const char* fallback);
std::optional<std::filesystem::path> private_temp();

}  // namespace wm::folders
