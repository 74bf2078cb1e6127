/*
 * Finds the folders the program uses on Windows, giving none for a folder that cannot be had.
 * Settings, web data and crash logs hang off APPDATA from the environment, while the user's own
 * folders come from the shell through known_folder. private_temp creates its folder and remembers
 * it; the other functions create nothing, so their callers must make what they need.
 */
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <mutex>
#include <string>

#include "core/folders.h"
#include "core/windows/known_folder.h"

namespace wm::win {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  std::optional<std::filesystem::path> found;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw)) && raw != nullptr && *raw != L'\0')
    found = std::filesystem::path(std::wstring(raw));
  // Freed on failure too, since CoTaskMemFree accepts null; found already holds its own copy.
  CoTaskMemFree(raw);
  return found;
}

}  // namespace wm::win

namespace wm::folders {

using win::known_folder;

namespace {

std::optional<std::filesystem::path> env_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  // An empty value counts as unset: joined with kIdentifier it would give a relative path.
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return std::filesystem::path(std::wstring(value));
}

}  // namespace

std::optional<std::filesystem::path> roaming() { return env_path(L"APPDATA"); }

std::optional<std::filesystem::path> app_config() {
  if (auto r = roaming()) return *r / kIdentifier;
  return std::nullopt;
}

std::optional<std::filesystem::path> crash_logs() {
  if (auto r = roaming()) return *r / kProductName / "logs";
  return std::nullopt;
}

std::optional<std::filesystem::path> app_data() { return app_config(); }

std::optional<std::filesystem::path> documents() { return known_folder(FOLDERID_Documents); }

std::optional<std::filesystem::path> user_dir(std::string_view key, const char* fallback) {
  std::optional<std::filesystem::path> found;
  if (key == "XDG_DOCUMENTS_DIR")
    found = known_folder(FOLDERID_Documents);
  else if (key == "XDG_DOWNLOAD_DIR")
    found = known_folder(FOLDERID_Downloads);
  else if (key == "XDG_DESKTOP_DIR")
    found = known_folder(FOLDERID_Desktop);
  else if (key == "XDG_PICTURES_DIR")
    found = known_folder(FOLDERID_Pictures);
  if (found) return found;
  // Reached for an unlisted key or a failed lookup: "XDG_MUSIC_DIR" with "Music" gives Music under
  // the profile.
  if (auto profile = known_folder(FOLDERID_Profile)) return *profile / fallback;
  return std::nullopt;
}

std::optional<std::filesystem::path> private_temp() {
  static std::mutex mutex;
  static std::optional<std::filesystem::path> made;
  std::lock_guard lock(mutex);
  // Checked on each call, since the folder may have been removed meanwhile; it is then made anew
  // below.
  if (made && std::filesystem::is_directory(*made)) return made;
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // When the buffer is too small GetTempPathW returns the size it needs, hence the upper bound.
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  // The user's own temporary folder is not shared with other users.
  const auto dir = std::filesystem::path(std::wstring(buffer, length)) / kIdentifier;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The folder's presence decides, so one left by an earlier run will do.
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  made = dir;
  return made;
}

}  // namespace wm::folders
