// The crossings between the program's UTF-8 text and the system's paths and environment. On
// Linux they are plain; on Windows they go through UTF-16 (std::filesystem::path's narrow
// constructor, path::string() and getenv use the ANSI code page there, which cannot hold a
// folder named "Документы"). Shared code uses these instead of those.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wm {

// A path from UTF-8 text, and a path's UTF-8 text.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);
// The path's UTF-8 text with "/" between its parts (the generic form).
std::string generic_path_to_utf8(const std::filesystem::path& path);

// The environment variable as UTF-8; none when it is unset.
std::optional<std::string> environment_utf8(const char* name);

}  // namespace wm
