/*
 * Turns the text of a feed into a checked Release or an error text. parse_feed reads the common
 * members from the top level, picks the platform's entry and takes the address and signature from
 * it; a failed check ends the parse. Nothing is handed out half filled: release is set only when
 * every check has passed.
 */
#include "updater/update_feed.h"

#include "core/outside_json.h"

namespace wm::shell {

namespace {

// out holds the number only after a true return; a text that is too short leaves it unset.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Missing and null give nothing and no error; a wrong type gives nothing and sets error. error is
// never cleared, so callers can read several members and look at it once.
std::optional<std::string> text_member(const json& j, const char* key, std::string& error) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) error = std::string("the update feed's `") + key + "` is not a text";
  return it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

}  // namespace

bool is_rfc3339(std::string_view s) {
  int year, month, day, hour, minute, second;
  // The first digits call checks its own bounds; the size test then has to come before s[4], and
  // 20 is the length of the shortest valid form.
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, hour) || s[13] != ':' ||
      !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second))
    return false;
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month is checked before it indexes days. leap adds one day in February: 2024-02-29 passes,
  // 1900-02-29 does not.
  if (month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && leap)) return false;
  if (hour > 23 || minute > 59 || second > 60) return false;
  size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    const size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return false;
  }
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) return at + 1 == s.size();
  int oh, om;
  if (at >= s.size() || (s[at] != '+' && s[at] != '-') || !digits(s, at + 1, 2, oh) || at + 3 >= s.size() ||
      s[at + 3] != ':' || !digits(s, at + 4, 2, om))
    return false;
  // An offset such as +02:00 takes six characters and must end the text.
  return at + 6 == s.size() && oh <= 23 && om <= 59;
}

FeedParse parse_feed(std::string_view body, std::string_view platform) {
  auto fail = [](std::string e) { return FeedParse{std::nullopt, std::move(e)}; };
  auto doc = parse_outside_ordered_json(body);
  if (!doc) return fail("the update feed is not JSON: " + doc.error);
  json& feed = *doc.value;
  if (!feed.is_object()) return fail("the update feed is not a JSON object");

  Release r;
  std::string error;
  auto version = text_member(feed, "version", error);
  if (!error.empty()) return fail(error);
  if (!version) return fail("the update feed has no `version`");
  auto parsed = parse_semantic_version(*version);
  if (!parsed) return fail("the update feed's version \"" + *version + "\" is not a semantic version");
  r.version = *parsed;
  r.version_text = version->starts_with('v') ? version->substr(1) : *version;
  r.notes = text_member(feed, "notes", error);
  r.pub_date = text_member(feed, "pub_date", error);
  if (!error.empty()) return fail(error);
  if (r.pub_date && !is_rfc3339(*r.pub_date))
    return fail("the update feed's `pub_date` \"" + *r.pub_date + "\" is not an RFC 3339 time");

  const json* entry = &feed;
  // Once platforms is present, a url at the top level is not used as a fallback.
  if (auto p = feed.find("platforms"); p != feed.end()) {
    if (!p->is_object()) return fail("the update feed's `platforms` is not an object");
    auto e = p->find(std::string(platform));
    if (e == p->end() || !e->is_object())
      return fail("the update feed has no entry for " + std::string(platform));
    entry = &*e;
  }
  auto url = text_member(*entry, "url", error);
  auto signature = text_member(*entry, "signature", error);
  if (!error.empty()) return fail(error);
  if (!url) return fail("the update feed has no `url`");
  if (!signature) return fail("the update feed has no `signature`");
  if (!url->starts_with("https://")) return fail("the update's address is not https: " + *url);
  r.url = *url;
  r.signature = *signature;
  // entry points into feed, so the move has to wait until url and signature are copied.
  r.raw = std::move(feed);
  return {std::move(r), {}};
}

}  // namespace wm::shell
