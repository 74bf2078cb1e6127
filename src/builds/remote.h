// Build data from the web: the maker's curated guide list and export codes from the build-paste
// service. Neither body is interpreted here beyond the transport rules, a size cap and (for the
// list) reading it as JSON.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/ipc.h"

namespace wm::builds {

struct RemoteEnv {
  std::string list_url;    // the guide list's address
  std::string paste_base;  // the paste service's address, without a trailing "/"
  std::string paste_name;  // its name in error texts
  std::string user_agent;
  std::chrono::milliseconds list_timeout{12'000};
  std::chrono::milliseconds paste_timeout{15'000};
};

// Both bodies are capped while they stream in.
inline constexpr uint64_t kMaxRemoteBody = 8u * 1024 * 1024;

// The program's addresses: the build settings, CW_BUILDS_URL for the list, and in a test build
// WICKMERE_TEST_PASTE_URL (an http://127.0.0.1: address) for the paste service.
RemoteEnv remote_env();

// CW_BUILDS_URL when it is set, UTF-8 and not blank (taken untrimmed), else the built-in address.
std::string builds_list_url(const char* cw_builds_url, std::string_view built_in);

// A paste link's id: letters, digits, "_" and "-", optionally after a "u/<user>/" segment of
// the same characters.
bool is_paste_build_id(std::string_view id);

// The guide list as JSON, or an Italian error text.
shell::Answer cw_builds_remote(const RemoteEnv& env);

// The paste's body as text, or an English error text; an id that is not a paste id is refused
// before any request.
shell::Answer fetch_pobb_code(const RemoteEnv& env, std::string_view build_id);

}  // namespace wm::builds
