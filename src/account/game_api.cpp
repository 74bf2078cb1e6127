/*
 * Turns path segments into a game address, gets a token for it and performs the GET. The league
 * and stash requests go through game_get, which builds the address with poe_url and hands it to
 * poe_api_get; that asks poe_access for a token, from the cache or the site, and tries once more
 * with a forced fetch when the first answer is 401. The body then passes through decode_body, so
 * the caller gets UTF-8 whatever the server declared.
 */
#include "account/game_api.h"

#include <variant>

#include "account/charset.h"
#include "account/session.h"
#include "account/status.h"
#include "text/utf8.h"

namespace wm::account {

using shell::Answer;
using shell::json;

namespace {

bool is_pchar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Works byte by byte, so a UTF-8 letter becomes several escapes: "é" gives %C3%A9, "a/b" gives
// a%2Fb and "50%" gives 50%25. The byte is made unsigned first, because a negative char shifted
// right would index outside kHex.
std::string encode_segment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : segment) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_pchar(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

Answer poe_url(const AccountEnv& env, const std::vector<std::string>& segments) {
  std::string url = env.game_base;
  for (const std::string& segment : segments) {
    // Checked on the raw text, since encoding leaves dots as they are and ".." would go out as a
    // step up the path.
    if (segment.empty() || segment == "." || segment == "..")
      return Answer::failure("Invalid path segment: " + segment);
    url += '/';
    url += encode_segment(segment);
  }
  return Answer::success(url);
}

std::string default_game_user_agent(const AccountEnv& env) {
  return "OAuth tallowmark/1.0.0 (contact: " + env.site_default + ")";
}

PoeAccessResult poe_access(const AccountEnv& env, const HttpClient& client, bool force_refresh) {
  // Read before the session: whatever changes the session from here on voids this fetch.
  const uint64_t generation = env.access->generation();
  // The session is read on every call: a cached game token serves only while the session it
  // was fetched under is the one stored.
  const keyring::Outcome stored = load_session_token(env);
  if (stored.error) return {std::nullopt, *stored.error};
  if (!stored.value) return {std::nullopt, "not_linked: sign in to Tallowmark under Settings → Account"};
  const SessionFingerprint session = session_fingerprint(*stored.value);
  // A forced call skips the lookup but still offers its result to the cache below, so the new
  // token can replace the refused one.
  if (!force_refresh)
    if (const auto cached = env.access->find(session, env.now()).fresh)
      return {PoeAccess{cached->access_token, cached->user_agent}, {}};

  const TokenFetch fetched = poe_token_raw(env, client, *stored.value);
  if (!fetched.record) return {std::nullopt, fetched.error};
  const TokenRecord record = read_token_record(*fetched.record);
  if (record.expired)
    return {std::nullopt,
            "poe_expired: reconnect your Path of Exile account at " + env.site_host + "/settings"};
  if (!record.access_token)
    return {std::nullopt,
            "poe_not_linked: connect your Path of Exile account at " + env.site_host + "/settings"};
  PoeAccess access{*record.access_token, record.user_agent.value_or(default_game_user_agent(env))};
  // Not kept when the session changed while the site answered.
  (void)env.access->store(generation,
                          CachedPoeAccess{access.access_token, access.user_agent, env.now(), session});
  return {std::move(access), {}};
}

// Reads plain seconds only: "120" and "+120" give 120, while an HTTP date, "-5", "1.5", an empty
// value or a lone "+" give nothing.
std::optional<uint64_t> parse_retry_after(std::string_view value) {
  for (const char c : value)
    if (c < 0x21 || c > 0x7e) return std::nullopt;
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  uint64_t seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Stops before the step that would pass 64 bits: 18446744073709551615 is read,
    // 18446744073709551616 is not, where wrapping would make it 0.
    if (seconds > (UINT64_MAX - digit) / 10) return std::nullopt;
    seconds = seconds * 10 + digit;
  }
  return seconds;
}

// Goes through the parameters after the first semicolon and takes the first one named charset, in
// any letter case: text/html; Charset="ISO-8859-2" gives ISO-8859-2, with the quotes removed and
// the label's case kept.
std::string declared_charset(std::string_view content_type) {
  size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    std::string_view rest = content_type.substr(start + 1);
    const size_t end = rest.find(';');
    std::string_view param = trim(rest.substr(0, end));
    if (const size_t eq = param.find('=');
        eq != std::string_view::npos && lower(trim(param.substr(0, eq))) == "charset") {
      std::string_view label = trim(param.substr(eq + 1));
      // The size test keeps a label of one lone quote from being cut to a length of 1 - 2, which
      // would wrap around.
      if (label.size() >= 2 && label.front() == '"' && label.back() == '"')
        label = label.substr(1, label.size() - 2);
      return std::string(label);
    }
    // end counts from rest, which begins one past start, hence the added start + 1.
    start = end == std::string_view::npos ? end : start + 1 + end;
  }
  return {};
}

std::string decode_body(std::string_view body, std::string_view content_type) {
  const std::string charset = lower(declared_charset(content_type));
  // Only a plain label reaches the converter (iconv's "//" suffixes would change how it converts).
  bool plain = !charset.empty() && charset.size() <= 40;
  for (const char c : charset)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':'))
      plain = false;
  // UTF-8 needs no conversion. A label the converter does not know falls through to the last line,
  // so an unknown charset alone never makes the request fail.
  if (plain && charset != "utf-8" && charset != "utf8")
    if (auto text = convert_to_utf8(body, charset)) return text::utf8_lossy(*text);
  return text::utf8_lossy(body);
}

Answer poe_api_get(const AccountEnv& env, const std::string& url) {
  const HttpClient client = http_client(env);
  for (int attempt = 1;; ++attempt) {
    // The second pass forces a fetch, because the cache may still hold the token that was just
    // refused.
    const PoeAccessResult access = poe_access(env, client, attempt > 1);
    if (!access.access) return Answer::failure(access.error);
    net::Request request = client.request("GET", url);
    request.headers = {{"Authorization", "Bearer " + access.access->access_token}};
    request.user_agent = access.access->user_agent;
    // The first 401 is only a cue to try again, so its body is left unread; a second 401 goes to
    // the caller like any other status.
    request.read_body = [attempt](long status) { return !(status == 401 && attempt == 1); };
    const net::Result result = net::perform(request);
    if (const auto* error = std::get_if<net::Error>(&result)) {
      // A body past the cap is the client's own failure to read it, not the network's.
      if (error->kind == net::ErrorKind::TooLarge) return Answer::failure(error->message);
      return Answer::failure(network_error(env.game_host, *error));
    }
    const auto& response = std::get<net::Response>(result);
    if (response.status == 401 && attempt == 1) continue;  // once more, with a new token
    json answer = json::object();
    answer["status"] = static_cast<uint16_t>(response.status);
    answer["body"] = decode_body(response.body, response.header("content-type").value_or(""));
    std::optional<uint64_t> retry_after;
    // Only a 429 passes its wait on; for other statuses, or a header that is missing or
    // unreadable, retry_after is null.
    if (response.status == 429)
      if (auto header = response.header("retry-after")) retry_after = parse_retry_after(*header);
    answer["retry_after"] = retry_after ? json(*retry_after) : json(nullptr);
    return Answer::success(std::move(answer));
  }
}

namespace {

Answer game_get(const AccountEnv& env, const std::vector<std::string>& segments) {
  const Answer url = poe_url(env, segments);
  if (!url.ok) return url;
  return poe_api_get(env, url.value.get<std::string>());
}

}  // namespace

Answer addons_poe_leagues(const AccountEnv& env) { return game_get(env, {"account", "leagues"}); }

Answer addons_poe_stash_list(const AccountEnv& env, const std::string& league) {
  return game_get(env, {"stash", league});
}

Answer addons_poe_stash_tab(const AccountEnv& env, const std::string& league, const std::string& stash_id,
                            const std::optional<std::string>& parent_id) {
  // The parent comes before the tab in the path, the reverse of the parameter order.
  if (parent_id) return game_get(env, {"stash", league, *parent_id, stash_id});
  return game_get(env, {"stash", league, stash_id});
}

}  // namespace wm::account
