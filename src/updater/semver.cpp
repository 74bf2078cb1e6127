/*
 * Parses version texts and orders them. parse_semantic_version cuts the text from the right, build
 * data first, then the pre-release, then the three numbers, and gives nothing as soon as a part is
 * malformed. The comparison relies on that: it reads numeric identifiers without checking again,
 * so a SemanticVersion filled in by hand must keep the same rules.
 */
#include "updater/semver.h"

#include <tuple>

namespace wm::shell {

namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
      return false;
  return true;
}

std::optional<uint64_t> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    // Keeps v * 10 + 9 in range whatever the next digit is. The limit is 1844674407370955160, so
    // the six highest uint64_t values are refused too.
    if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    const size_t at = s.find(sep, start);
    // Empty pieces are kept, so 1..2 gives three pieces and the empty one is refused by the
    // callers.
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
  SemanticVersion v;
  // Build data may contain a dash, so it is cut off first: 1.0.0+a-b has no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto id : split(text.substr(plus + 1), '.'))
      if (!identifier_chars(id)) return std::nullopt;
    v.build = std::string(text.substr(plus + 1));
    text = text.substr(0, plus);
  }
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto id : split(text.substr(dash + 1), '.')) {
      if (!identifier_chars(id) || (all_digits(id) && !number(id))) return std::nullopt;
      v.pre.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto a = number(core[0]), b = number(core[1]), c = number(core[2]);
  if (!a || !b || !c) return std::nullopt;
  v.major = *a, v.minor = *b, v.patch = *c;
  return v;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& o) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(o.major, o.minor, o.patch); c != 0) return c;
  if (pre.empty() || o.pre.empty()) return pre.empty() <=> o.pre.empty();  // release above pre-release
  // rc.2 is below rc.10 because 2 and 10 compare as numbers, and rc is below rc.1 by length at the
  // end.
  for (size_t i = 0; i < pre.size() && i < o.pre.size(); ++i) {
    const bool n1 = all_digits(pre[i]), n2 = all_digits(o.pre[i]);
    if (n1 && n2) {
      if (auto c = *number(pre[i]) <=> *number(o.pre[i]); c != 0) return c;
    } else if (n1 != n2) {
      return n1 ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = pre[i].compare(o.pre[i]) <=> 0; c != 0) {
      return c;
    }
  }
  return pre.size() <=> o.pre.size();
}

}  // namespace wm::shell
