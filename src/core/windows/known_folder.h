// A known user folder (Documents, the roaming and local application data, the profile) from the
// shell's own registry of them, as a wide path; none when the system does not know it.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <filesystem>
#include <optional>

namespace wm::win {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id);

}  // namespace wm::win
