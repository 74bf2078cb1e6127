// Unpacking an add-on package (a zip archive held in memory) into a folder.
//
// Only entries whose names are safe relative paths are written; the rule is the same on every
// platform, so one package unpacks the same everywhere: "/" and "\" both separate, absolute
// and drive or share names, ":" streams, Windows device names and parts with trailing dots
// or blanks are skipped, as are names with NUL or invalid UTF-8. Sizes are counted as the
// bytes inflate, since the sizes an archive records may lie.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm::addons {

struct ExtractLimits {
  uint64_t max_entries = 10000;
  uint64_t max_unpacked = 200ull * 1024 * 1024;
};

// Success (none) or the first error's text: the archive reader's, the file system's, or one of
// "Package has too many entries" and "Package unpacks too large".
std::optional<std::string> extract_zip(std::string_view archive, const std::filesystem::path& destination,
                                       const ExtractLimits& limits = {});

// The normalised parts of a safe entry name (UTF-8), or none when the name must be skipped.
// An empty result (for "./") is skipped as well. folder tells whether the name ends in a
// separator.
std::optional<std::vector<std::string>> enclosed_name(std::string_view name, bool& folder);

}  // namespace wm::addons
