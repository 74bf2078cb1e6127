/*
 * Turns the trade service's rate-limit headers into a wait in seconds and holds outgoing requests
 * to it. A caller goes through pace() before sending, passes the response to rate_limit_wait() and
 * hands the result to block_for(); blocked_secs() then tells later callers how long the block
 * still lasts. The gap and the block sit under separate mutexes, so asking about the block does
 * not queue behind a caller sleeping in pace(). A header entry that does not parse counts as
 * absent rather than as an error.
 */
#include "price_check/pacing.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace wm::price_check {

namespace {

class SteadyClock : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(duration d) override { std::this_thread::sleep_for(d); }
};

std::string_view trim(std::string_view s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// An unsigned decimal with an optional leading "+", within 64 bits.
std::optional<uint64_t> read_unsigned(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so v * 10 + d cannot wrap: after 1844674407370955161 a final
    // digit 5 still fits (UINT64_MAX), while a 6 lowers the bound to ...160 and is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The first `count` pieces of `s` cut at each `sep` (all of them when there are fewer).
std::vector<std::string_view> first_pieces(std::string_view s, char sep, size_t count) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (out.size() < count) {
    const size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// A header's value, or empty text when it is missing or not plain visible ASCII.
std::string_view header_text(const net::Headers& headers, std::string_view name) {
  for (const auto& [n, v] : headers) {
    if (n.size() != name.size()) continue;
    bool same = true;
    // Only the header's own name is lowered, so `name` must arrive in lower case; rate_limit_wait
    // lowers each rule before building a name from it.
    for (size_t i = 0; i < n.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(n[i])) == static_cast<unsigned char>(name[i]);
    if (!same) continue;
    for (unsigned char c : v)
      if (c != '\t' && (c < 32 || c > 126)) return {};
    return v;
  }
  return {};
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

Clock& steady_clock() {
  static SteadyClock clock;
  return clock;
}

Pacing& trade_pacing() {
  static Pacing pacing(steady_clock());
  return pacing;
}

std::optional<Triple> triple(std::string_view text) {
  const auto pieces = first_pieces(text, ':', 3);
  if (pieces.size() < 3) return std::nullopt;
  const auto a = read_unsigned(pieces[0]), b = read_unsigned(pieces[1]), c = read_unsigned(pieces[2]);
  if (!a || !b || !c) return std::nullopt;
  return Triple{*a, *b, *c};
}

uint64_t rate_limit_wait(uint16_t status, const net::Headers& headers) {
  uint64_t result = 0;
  std::string_view rules = header_text(headers, "x-rate-limit-rules");
  // A repeated rule would only give its wait again; past the bounds no service goes, the
  // headers are not read on (rules x limits x states would otherwise grow without end).
  std::vector<std::string> seen;
  for (bool more = true; more;) {
    const size_t comma = rules.find(',');
    more = comma != std::string_view::npos;
    std::string rule = ascii_lower(trim(rules.substr(0, comma)));
    // The piece is consumed before the duplicate check, so the `continue` below still moves on to
    // the next rule.
    rules.remove_prefix(more ? comma + 1 : rules.size());
    if (std::find(seen.begin(), seen.end(), rule) != seen.end()) continue;
    if (seen.size() == kMaxRules) break;
    seen.push_back(rule);
    std::vector<Triple> limits;
    const std::string_view limit_text = header_text(headers, "x-rate-limit-" + rule);
    for (std::string_view entry : first_pieces(limit_text, ',', kMaxRuleEntries))
      if (auto t = triple(entry)) limits.push_back(*t);
    uint64_t rule_max = 0;
    const std::string_view state_text = header_text(headers, "x-rate-limit-" + rule + "-state");
    for (std::string_view entry : first_pieces(state_text, ',', kMaxRuleEntries)) {
      const auto state = triple(entry);
      if (!state) continue;
      const uint64_t hits = state->a, period = state->b, restricted = state->c;
      if (restricted != 0) {
        rule_max = std::max(rule_max, restricted);
        continue;
      }
      // Not restricted yet, but a used-up limit asks for a wait too: limit "8:10:60" with state
      // "8:10:0" matches on period 10 with 8 hits >= 8 and gives min(60, 10) = 10. State "8:10:45"
      // was handled above and gives 45.
      auto limit = std::find_if(limits.begin(), limits.end(),
                                [&](const Triple& l) { return l.b == period && hits >= l.a; });
      if (limit != limits.end()) rule_max = std::max(rule_max, std::min(limit->c, period));
    }
    result = std::max(result, rule_max);
  }
  if (status != 429) return result;
  // Retry-After matters only for a 429 and only as a number; its date form gives 0 here. With no
  // wait from the headers either, the default applies, so a 429 never yields 0.
  const uint64_t retry_after = read_unsigned(header_text(headers, "retry-after")).value_or(0);
  const uint64_t r = std::max(result, retry_after);
  return r == 0 ? kDefault429Secs : r;
}

void Pacing::pace() {
  std::lock_guard lock(last_mutex_);
  if (last_request_) {
    const auto elapsed = clock_.now() - *last_request_;
    if (elapsed < kMinimumGap) clock_.sleep_for(kMinimumGap - elapsed);
  }
  // Read again after the sleep, because the next gap counts from the instant this request was let
  // through: one passed at 0 s makes a caller at 1 s sleep 2.5 s and stamp 3.5 s.
  last_request_ = clock_.now();
  if (observer_) observer_->passed(*last_request_);
}

void Pacing::block_for(uint64_t secs) {
  if (secs != 0) {
    // The cap is applied before the conversion, since a header can carry any 64-bit number and a
    // huge one would overflow the clock's duration.
    const auto until = clock_.now() + std::chrono::seconds(std::min(secs, kLongestBlockSecs));
    std::lock_guard lock(blocked_mutex_);
    if (!blocked_until_ || *blocked_until_ < until) blocked_until_ = until;
  }
  if (observer_) observer_->answered();
}

std::optional<uint64_t> Pacing::blocked_secs() {
  std::optional<Clock::time_point> stored;
  {
    std::lock_guard lock(blocked_mutex_);
    stored = blocked_until_;
  }
  if (!stored) return std::nullopt;
  const auto remaining = *stored - clock_.now();
  if (remaining <= Clock::duration::zero()) return std::nullopt;
  // The cast drops the fraction and the added one makes up for it: 2.5 s left reports 3, and 0.2 s
  // reports 1, so a block in force never reads as 0.
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(remaining).count()) + 1;
}

}  // namespace wm::price_check
