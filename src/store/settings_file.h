// The platform's half of the settings store (linux/, windows/): reading settings.json whole and
// replacing it so that a power loss leaves the old file or the new one, never an empty one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wm {

enum class ReadKind { Text, Missing, Unusable, Failed };
struct ReadOutcome {
  ReadKind kind;
  std::string text;   // Text
  std::string error;  // Failed
};

// Reads the file whole. Never blocks on a pipe or a device, never reads more than
// kMaxSettingsFile: a larger file, or one that is no regular file, is Unusable.
ReadOutcome read_settings_bytes(const std::filesystem::path& path);

// Writes text to a temporary file of its own beside target, flushes it to disk and moves it over
// target, under a lock that every save of every instance takes. The failing step's text, or none.
std::optional<std::string> replace_settings_file(const std::filesystem::path& target,
                                                 const std::string& text);

}  // namespace wm
