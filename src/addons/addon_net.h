// Where the add-on system's web calls go and how far they may go: GitHub's host for
// repository links and release downloads, the built-in registry, and every size and time
// limit, in one record that tests replace.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http.h"

namespace wm::addons {

struct AddonNet {
  std::string github_host;   // "github.com" (with a port for a test server)
  std::string github_base;   // "https://github.com": where release downloads are fetched
  std::string registry_url;  // the built-in registry address
  std::string user_agent;    // package downloads and the add-on bridge
  std::string ca_file;       // tests: an authority trusted instead of the system's
  std::string http_base;     // test builds: the one http:// address allowed, else empty

  uint64_t package_max = 50ull * 1024 * 1024;
  uint64_t registry_max = 8ull * 1024 * 1024;
  uint64_t text_max = 8ull * 1024 * 1024;
  uint64_t request_max = 4ull * 1024 * 1024;
  uint64_t request_body_max = 64 * 1024;
  uint64_t cached_max = 8ull * 1024 * 1024;
  uint64_t image_max = 2ull * 1024 * 1024;
  std::chrono::milliseconds package_timeout{60000};
  std::chrono::milliseconds registry_timeout{10000};
  std::chrono::milliseconds bridge_timeout{20000};
  std::chrono::milliseconds cached_timeout{30000};
};

// The program's settings: the build's hosts and, in a test build only, WICKMERE_TEST_GITHUB_URL
// (an http://127.0.0.1: address) standing for both GitHub hosts.
AddonNet addon_net_from_build();
// The settings the commands use (the build's until a test sets others).
AddonNet addon_net();
void set_addon_net_for_testing(const AddonNet& net);

// A request with the settings' authority and the http rule: http only at http_base; redirects
// (when followed) only to https.
net::Request addon_request(const AddonNet& net, std::string url);

// Text by the charset a Content-Type names (UTF-8 when none or unknown), malformed bytes as
// U+FFFD. Latin-1 names decode as the web does (windows-1252).
std::string decode_text(std::string_view bytes, std::string_view content_type);

// Percent-encodes everything but the unreserved characters: one path segment (a segment of
// dots alone is encoded too, so it never reads as "." or "..").
std::string encode_segment(std::string_view text);

}  // namespace wm::addons
