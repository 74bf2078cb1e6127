// The private per-user folder that holds the instance lock file and its Unix socket.
//
// The lock is an flock(2) on an open file, so a first instance that died leaves nothing that
// blocks the next start: the kernel drops the lock with the process, and the next launch takes
// it and replaces the stale socket.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wm::shell {

// The folder for the lock and the socket: <$XDG_RUNTIME_DIR>/<identifier>, or, without a
// runtime folder, <$XDG_CACHE_HOME or ~/.cache>/<identifier>/instance (never a shared
// temporary folder whose name others could guess). None when no base folder is known.
std::optional<std::filesystem::path> instance_folder_for(std::string_view identifier, const char* runtime_dir,
                                                         const char* cache_home, const char* home);

// Creates the folder (mode 0700) when missing and checks that it is a real folder owned by
// this user that nobody else may enter. Answers an error text when it is not.
std::optional<std::string> prepare_private_folder(const std::filesystem::path& folder);

}  // namespace wm::shell
