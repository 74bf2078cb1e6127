// The user's base folders that the page's path operations name (linux/: the XDG folders;
// windows/: the known folders).
#pragma once

#include <filesystem>
#include <optional>

namespace wm::shell {

enum class SystemFolder { Home, Config, Data, LocalData, Cache };

std::optional<std::filesystem::path> system_folder(SystemFolder which);

}  // namespace wm::shell
