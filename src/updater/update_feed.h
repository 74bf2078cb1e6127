// The release feed the updater reads: {version, notes?, pub_date?, platforms? | url, signature}.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ipc.h"
#include "updater/semver.h"

namespace wm::shell {

struct Release {
  std::string version_text;  // without a leading "v"
  SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // as written; a valid RFC 3339 time
  std::string url;                      // https only
  std::string signature;                // base64 of the signature text
  json raw;                             // the feed as read
};

struct FeedParse {
  std::optional<Release> release;
  std::string error;
};

// The platform entry is platforms[platform] when the feed has `platforms`, else the top level.
FeedParse parse_feed(std::string_view body, std::string_view platform);

// This build's key in `platforms`: "linux-x86_64", "windows-x86_64", ... (linux/, windows/).
std::string update_platform_key();

// "2025-03-01T10:20:30Z", with optional fraction and a Z or +hh:mm / -hh:mm offset.
bool is_rfc3339(std::string_view text);

}  // namespace wm::shell
