// The add-on cache folder, its key, and the once-per-run sweep of old image copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace wm::addons {

// SipHash-1-3 with zero keys over the URL's bytes and one 0xFF byte, as 16 lower-case hex
// digits: the same on every machine and in every run.
std::string addon_cache_key(std::string_view url);
uint64_t siphash13(std::string_view bytes, uint64_t k0 = 0, uint64_t k1 = 0);

// <add-ons folder>/cache, created; or the error text.
shell::Result<std::filesystem::path> addon_image_cache_dir(shell::App& app);

inline constexpr int64_t kImageMaxAgeSecs = 604800;

// Deletes files directly in the folder that are 7 days old or older, or whose facts cannot be
// read; folders and what they hold stay.
void sweep_image_cache(const std::filesystem::path& dir);
// sweep_image_cache once per process; callers arriving meanwhile wait for it.
void sweep_image_cache_once(const std::filesystem::path& dir);

// RFC 4648 Base64 with padding, no line breaks.
std::string base64_encode(std::string_view bytes);

// Whole seconds since the file's last change; none when its facts cannot be read. Negative for
// a time in the future.
std::optional<int64_t> file_age_secs(const std::filesystem::path& path);

}  // namespace wm::addons
