// The build planner's files: listing a folder's .build files with what the builds view shows of
// each, reading one text file whole, and finding the planner's folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace wm::builds {

struct BuildFileEntry {
  std::string name;  // the file name without its extension; empty when it is not UTF-8
  std::string path;
  uint64_t modified = 0;  // milliseconds since the Unix epoch; 0 before it
  std::optional<std::string> author;
  std::optional<std::string> ascendancy;
};

// {name, path, modified, author, ascendancy}, in that order.
nlohmann::ordered_json to_json(const BuildFileEntry& entry);

// Listing reads no file larger than this; reading one text file, none larger than the other.
inline constexpr uint64_t kMaxListedBuildFile = 4u * 1024 * 1024;
inline constexpr uint64_t kMaxTextFile = 64u * 1024 * 1024;

// Whether a file name ends in ".build" in any ASCII case (a name that is only the extension,
// such as ".build", has none).
bool has_build_extension(std::string_view file_name);

// The name without its extension, as listed.
std::string build_file_stem(std::string_view file_name);

// The top-level author and ascendancy of a build file's text, each trimmed and kept only when
// it is a non-empty string.
struct BuildFileMembers {
  std::optional<std::string> author;
  std::optional<std::string> ascendancy;
};
BuildFileMembers build_file_members(std::string_view text);

// Newest first; equal times keep the listing's order.
void sort_newest_first(std::vector<BuildFileEntry>& entries);

// The .build files directly in dir (links followed, sub-folders skipped), newest first, or the
// system's description of why the folder can't be listed.
std::variant<std::vector<BuildFileEntry>, std::string> list_build_files(const std::string& dir);

// A regular file's whole content as UTF-8 text, or why not (the system's description, "not a
// regular file", "the file is larger than 64 MiB", "the file is not UTF-8 text").
std::variant<std::string, std::string> read_text_file(const std::string& path);
inline bool read_ok(const std::variant<std::string, std::string>& r) { return r.index() == 0; }

// The planner's folder for a game: in the Documents folder, then in the game's compatibility
// prefix in each Steam library, in the order given.
std::optional<std::string> detect_build_folder(const std::optional<std::filesystem::path>& documents,
                                               const std::vector<std::string>& steam_libraries,
                                               std::string_view game);

// The game's Steam application id: 238960 for exactly "poe1", 2694490 for anything else.
std::string_view steam_app_id(std::string_view game);

}  // namespace wm::builds
