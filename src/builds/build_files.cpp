/*
 * Holds the rules for build files: recognising their names, reading the author and ascendancy,
 * ordering entries and finding the planner's folder. The extension check and the stem share one
 * rule for where the extension starts, so they agree on odd names. Missing or malformed data gives
 * an empty result here, not an error.
 */
#include "builds/build_files.h"

#include <algorithm>

#include "builds/unicode_space.h"
#include "core/outside_json.h"
#include "core/paths.h"
#include "text/utf8.h"

namespace wm::builds {

namespace {

// A missing key, a non-string or text that is blank after trimming gives none: "  Ann " gives
// "Ann", the number 7 gives none.
std::optional<std::string> trimmed_member(const nlohmann::json& root, const char* key) {
  const auto it = root.find(key);
  if (it == root.end() || !it->is_string()) return std::nullopt;
  const auto text = trim_unicode_space(it->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Where the extension's dot is, if the name has an extension at all.
std::optional<size_t> extension_dot(std::string_view name) {
  // The last dot counts: "a.b.build" splits at index 3, while ".build" has its only dot at 0 and
  // so no extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return dot;
}

std::string game_folder(std::string_view game) {
  return game == "poe1" ? "Path of Exile" : "Path of Exile 2";
}

std::optional<std::string> existing_folder(const std::filesystem::path& path) {
  // With an error_code, a path that can't be examined does not throw; it counts as not found, and
  // the search goes on.
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
  return text::utf8_lossy(path_to_utf8(path));
}

}  // namespace

nlohmann::ordered_json to_json(const BuildFileEntry& entry) {
  nlohmann::ordered_json out;
  out["name"] = entry.name;
  out["path"] = entry.path;
  out["modified"] = entry.modified;
  out["author"] = entry.author ? nlohmann::ordered_json(*entry.author) : nlohmann::ordered_json(nullptr);
  out["ascendancy"] =
      entry.ascendancy ? nlohmann::ordered_json(*entry.ascendancy) : nlohmann::ordered_json(nullptr);
  return out;
}

bool has_build_extension(std::string_view file_name) {
  const auto dot = extension_dot(file_name);
  if (!dot) return false;
  const auto ext = file_name.substr(*dot + 1);
  constexpr std::string_view kBuild = "build";
  // With the lengths equal, kBuild[i] stays in range below; "builds" has 6 characters and fails
  // here.
  if (ext.size() != kBuild.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kBuild[i]) return false;
  }
  return true;
}

// "Foo.v2.build" gives "Foo.v2"; ".build" comes back whole.
std::string build_file_stem(std::string_view file_name) {
  if (!text::is_valid_utf8(file_name)) return {};
  const auto dot = extension_dot(file_name);
  return std::string(dot ? file_name.substr(0, *dot) : file_name);
}

BuildFileMembers build_file_members(std::string_view text) {
  BuildFileMembers out;
  if (!text::is_valid_utf8(text)) return out;
  auto parsed = parse_outside_json(text);
  if (!parsed || !parsed.value->is_object()) return out;
  out.author = trimmed_member(*parsed.value, "author");
  out.ascendancy = trimmed_member(*parsed.value, "ascendancy");
  return out;
}

void sort_newest_first(std::vector<BuildFileEntry>& entries) {
  // The comparison must stay strict: with >= equal times would break the ordering that the sort
  // requires.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const BuildFileEntry& a, const BuildFileEntry& b) { return a.modified > b.modified; });
}

std::string_view steam_app_id(std::string_view game) { return game == "poe1" ? "238960" : "2694490"; }

std::optional<std::string> detect_build_folder(const std::optional<std::filesystem::path>& documents,
                                               const std::vector<std::string>& steam_libraries,
                                               std::string_view game) {
  // Must stay relative, since joining with an absolute right side drops the left one.
  const auto below_documents = std::filesystem::path("My Games") / game_folder(game) / "BuildPlanner";
  if (documents)
    if (auto found = existing_folder(*documents / below_documents)) return found;
  // Under Steam's compatibility layer the game keeps its Documents in its own prefix.
  for (const auto& library : steam_libraries) {
    // With library /games and "poe1" this is
    // /games/steamapps/compatdata/238960/pfx/drive_c/users/steamuser/Documents.
    const auto prefix_documents = path_from_utf8(library) / "steamapps" / "compatdata" /
                                  std::string(steam_app_id(game)) / "pfx" / "drive_c" / "users" /
                                  "steamuser" / "Documents";
    if (auto found = existing_folder(prefix_documents / below_documents)) return found;
  }
  return std::nullopt;
}

}  // namespace wm::builds
