/*
 * Decides whether a page in a given window may run a command, and whether a URL may be handed to
 * the opener. Grants and refusals are kept under the exact command name, while labels, remote page
 * addresses and opener URLs are compared as glob patterns. check() first lets through the cases
 * that need no grant, then asks resolve(), where a matching refusal beats every grant.
 * make_permission_table() fills the table by expanding two static operation lists.
 */
#include "shell/permissions.h"

#include <array>

namespace wm::shell {

// Compares bytes, case included. A star first takes nothing and grows one byte per mismatch; only
// the latest star is retried. For "widget-*" and "widget-7", seven characters match literally,
// then the star takes the "7" and both ends are reached.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point: linear in practice, no recursion on long input.
  size_t p = 0, t = 0;
  // npos means no star has been met yet; star_text is where the text after the star's current run
  // begins.
  size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    // The star test comes before the literal one: a `*` in the text would otherwise use up the
    // pattern's star as a plain character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the star take one more byte and retries what follows it. star_text only grows, so the
      // loop ends.
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars may match nothing, but other leftovers mean the text was too short: "widget-*"
  // does not match "widget".
  return p == pattern.size();
}

// The bare origin without a path does not count as an own page, and the size test keeps the index
// of the slash in range.
bool is_own_page(std::string_view uri) {
  // The slash matters: "wickmere://localhost.evil/" must not count as ours.
  return uri.size() > kOwnOrigin.size() && uri.substr(0, kOwnOrigin.size()) == kOwnOrigin &&
         uri[kOwnOrigin.size()] == '/';
}

// Looks at the prefix alone, so a malformed name such as "plugin:x" also falls under the grant
// rules.
bool is_shell_op(std::string_view command) { return command.starts_with("plugin:"); }

// Several grants for one command are alternatives: resolve() tests each by itself.
void PermissionTable::grant(const std::string& command, Grant grant) {
  grants_[command].push_back(std::move(grant));
}

// The pattern is held against the window label only; webview label and page address play no part
// in a refusal.
void PermissionTable::refuse(const std::string& command, std::string window_pattern) {
  refusals_[command].push_back(std::move(window_pattern));
}

void PermissionTable::allow_opener_url(std::string pattern) { opener_allowed_.push_back(std::move(pattern)); }

// A grant applies when both its origin and its labels fit. The result holds copies, so it does not
// point into the table.
std::vector<Grant> PermissionTable::resolve(std::string_view command, std::string_view window_label,
                                            std::string_view webview_label, std::string_view page_uri) const {
  std::vector<Grant> out;
  // One matching refusal returns the still empty list before grants are looked at.
  if (auto r = refusals_.find(command); r != refusals_.end()) {
    for (const auto& pattern : r->second)
      if (glob_match(pattern, window_label)) return out;
  }
  auto it = grants_.find(command);
  if (it == grants_.end()) return out;
  const bool own = is_own_page(page_uri);
  for (const auto& g : it->second) {
    // Own pages depend on own_pages alone. For other pages the emptiness test matters, because an
    // empty pattern would match an empty page address.
    const bool origin_ok = own ? g.own_pages : (!g.remote_url.empty() && glob_match(g.remote_url, page_uri));
    if (!origin_ok) continue;
    // One hit in either list is enough; a grant with both lists empty covers nobody.
    bool label_ok = false;
    for (const auto& p : g.webviews) label_ok = label_ok || glob_match(p, webview_label);
    for (const auto& p : g.windows) label_ok = label_ok || glob_match(p, window_label);
    if (label_ok) out.push_back(g);
  }
  return out;
}

std::optional<std::string> PermissionTable::check(std::string_view command, std::string_view window_label,
                                                  std::string_view webview_label,
                                                  std::string_view page_uri) const {
  // Comes before any look at the page, so remote pages pass here too.
  if (command == kChannelFetchOp) return std::nullopt;
  if (command == kBridgeReadyOp && is_own_page(page_uri)) return std::nullopt;
  // The program declares no permissions for its own commands: its own pages call them freely.
  if (!is_shell_op(command) && is_own_page(page_uri)) return std::nullopt;
  // Left are shell operations, and other commands from remote pages. "plugin:window|minimize" from
  // an own page in "widget-1" ends in refusal with the built-in table, which grants it to "main"
  // only.
  if (!resolve(command, window_label, webview_label, page_uri).empty()) return std::nullopt;
  return "Command " + std::string(command) + " not allowed by ACL";
}

namespace {

// ASCII only and independent of the locale; other bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns -1 for a character that is no hex digit; 'F' gives 15.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes once: "%41ttach" becomes "attach", while "%2541" becomes "%41". Broken escapes such as
// "%4" stay as text.
std::string percent_decoded_lower(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += lower(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out += lower(s[i]);
    }
  }
  return out;
}

}  // namespace

// Checks the bytes first, then the scheme, then what http, https and mailto require. Other schemes
// pass at this point; which schemes are open at all is up to the patterns in check_open_url().
bool url_safe_to_open(std::string_view url) {
  // The launcher takes the address as a C string and as one word of a command line: a NUL would
  // cut it after this check, and blanks or line ends could split it.
  for (size_t i = 0; i < url.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the blank test without
    // this cast.
    const auto c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c == 0x7F) return false;
    // In UTF-8, C2 80 to C2 9F encode the control characters U+0080 to U+009F.
    if (c == 0xC2 && i + 1 < url.size() && static_cast<unsigned char>(url[i + 1]) <= 0x9F) return false;
  }
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  // Schemes ignore case, so "HTTPS" has to reach the host test too.
  for (char c : url.substr(0, colon)) scheme += lower(c);
  std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (!rest.starts_with("//")) return false;
    std::string_view authority = rest.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // An IPv6 address contains colons itself, so the closing bracket ends the host: "[::1]:8080"
    // gives "::1".
    if (host.starts_with('[')) {
      const size_t end = host.find(']');
      if (end == std::string_view::npos) return false;
      host = host.substr(1, end - 1);
    } else {
      host = host.substr(0, host.find(':'));
    }
    return !host.empty();
  }
  if (scheme == "mailto") {
    // Some mail programs attach the local file that such a field names.
    const size_t q = rest.find('?');
    if (q == std::string_view::npos) return true;
    std::string_view query = rest.substr(q + 1);
    // Without this cut, the last name in "?attach#x" would read "attach#x" and slip past the
    // comparison.
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
      const size_t amp = query.find('&');
      std::string_view field = query.substr(0, amp);
      // Decoding comes after splitting at `&` and `=`, so an escaped separator stays part of its
      // field.
      const std::string name = percent_decoded_lower(field.substr(0, field.find('=')));
      if (name == "attach" || name == "attachment") return false;
      // Needed for the last field: npos + 1 wraps to 0, and the loop would never advance.
      if (amp == std::string_view::npos) break;
      query.remove_prefix(amp + 1);
    }
  }
  return true;
}

// `with` only changes the refusal text, not the decision. With no patterns stored, every URL is
// refused.
std::optional<std::string> PermissionTable::check_open_url(std::string_view url,
                                                           std::string_view with) const {
  for (const auto& pattern : opener_allowed_)
    if (glob_match(pattern, url) && url_safe_to_open(url)) return std::nullopt;
  std::string text = "Not allowed to open url " + std::string(url);
  if (!with.empty()) text += " with " + std::string(with);
  return text;
}

// Sorted by name, as the map is; a command that has only refusals is not listed.
std::vector<std::string> PermissionTable::commands() const {
  std::vector<std::string> out;
  for (const auto& [name, grants] : grants_) out.push_back(name);
  return out;
}

namespace {

struct Area {
  const char* area;
  std::vector<const char*> ops;
};

// Built on first use and then shared. An area may also appear in main_only_ops() with other
// operations, as "window" and "webview" do.
const std::vector<Area>& shared_ops() {
  static const std::vector<Area> areas = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_always_on_top",
        "set_focus",
        "set_ignore_cursor_events",
        "set_position",
        "set_size",
        "show",
        "start_dragging",
        "theme",
        "title"}},
  };
  return areas;
}

// An operation moved from here to shared_ops() becomes callable from the "widget-*" windows as
// well.
const std::vector<Area>& main_only_ops() {
  static const std::vector<Area> areas = {
      {"dialog", {"message", "open", "save"}},
      {"global-shortcut", {"is_registered", "register", "unregister"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"process", {"exit", "restart"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"set_webview_zoom"}},
      {"window", {"minimize", "toggle_maximize"}},
  };
  return areas;
}

}  // namespace

PermissionTable make_permission_table() {
  PermissionTable table;
  auto add = [&](const std::vector<Area>& areas, std::vector<std::string> windows) {
    // Area "window" and operation "show" give "plugin:window|show", with one grant per window
    // pattern. The empty remote_url keeps remote pages out.
    for (const auto& a : areas)
      for (const char* op : a.ops)
        for (const auto& w : windows)
          table.grant(std::string("plugin:") + a.area + "|" + op, Grant{{w}, {}, true, {}});
  };
  add(shared_ops(), {"main", "widget-*"});
  add(main_only_ops(), {"main"});
  for (const char* p : {"mailto:*", "tel:*", "http://*", "https://*"}) table.allow_opener_url(p);
  return table;
}

}  // namespace wm::shell
