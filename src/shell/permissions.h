// Which window may call which shell operation. The table is built once, travels in the
// application context and is never changed afterwards, so look-ups need no lock.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm::shell {

// `*` matches any run of characters (empty included); every other character matches itself;
// the whole text must match.
bool glob_match(std::string_view pattern, std::string_view text);

// The program's own origin: every page served from the embedded files lives under it.
inline constexpr std::string_view kOwnOrigin = "wickmere://localhost";
bool is_own_page(std::string_view uri);

// A URL the opener may hand on: no control characters or white space anywhere, a host for
// http and https, and no attachment fields in a mailto address.
bool url_safe_to_open(std::string_view url);

// The internal operation that fetches a channel's pending data; never refused.
inline constexpr std::string_view kChannelFetchOp = "plugin:__channel__|fetch";

// The page's bridge saying it can take deliveries: part of the channel itself, so every own
// page may call it whatever its window's grants.
inline constexpr std::string_view kBridgeReadyOp = "plugin:event|ready";

bool is_shell_op(std::string_view command);  // "plugin:<area>|<op>"

struct Grant {
  std::vector<std::string> windows;   // label patterns
  std::vector<std::string> webviews;  // label patterns
  bool own_pages = true;              // covers the program's own pages
  std::string remote_url;             // pattern of remote pages covered, when not empty
};

class PermissionTable {
 public:
  void grant(const std::string& command, Grant grant);
  void refuse(const std::string& command, std::string window_pattern);
  void allow_opener_url(std::string pattern);

  // The grants that let this caller run the command; empty means refused.
  std::vector<Grant> resolve(std::string_view command, std::string_view window_label,
                             std::string_view webview_label, std::string_view page_uri) const;

  // The whole check for one call, in the order the shell applies it: none when the call may go
  // on, else the refusal text.
  std::optional<std::string> check(std::string_view command, std::string_view window_label,
                                   std::string_view webview_label, std::string_view page_uri) const;

  // The opener's scope: none when the URL may be opened, else the refusal text. `with` names the
  // program the caller asked to open it with (empty for the system's default handler).
  // Beyond the patterns, the URL must pass url_safe_to_open.
  std::optional<std::string> check_open_url(std::string_view url, std::string_view with = {}) const;

  std::vector<std::string> commands() const;

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> grants_;
  std::map<std::string, std::vector<std::string>, std::less<>> refusals_;
  std::vector<std::string> opener_allowed_;
};

// The program's table: the shell operations granted to `main` and to `widget-*`.
PermissionTable make_permission_table();

}  // namespace wm::shell
