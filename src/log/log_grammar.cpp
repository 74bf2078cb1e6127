/*
 * Recognises log lines by plain substring searches over string views, without allocating.
 * system_message cuts the message out of a line, and parse_level_up, death_name and
 * classify_reward work on that message, while the other line parsers take the whole line. The
 * names, classes and identifiers they return are views into the caller's text, so they must not
 * outlive it.
 */
#include "log/log_grammar.h"

#include <algorithm>

namespace wm::log {
namespace {

constexpr std::string_view kLoginMarker = "Async connecting to ";
constexpr std::string_view kAllocated = "Successfully allocated passive skill id: ";
constexpr std::string_view kUnallocated = "Successfully unallocated passive skill id: ";
constexpr std::string_view kGenerating = "Generating level ";
constexpr std::string_view kAreaWord = " area \"";

bool contains(std::string_view s, std::string_view needle) {
  return s.find(needle) != std::string_view::npos;
}
bool has_blank(std::string_view s) { return contains(s, " "); }

// Length of the white-space character that ends (or begins) s, 0 when there is none.
size_t white_at(std::string_view s, bool at_end) {
  // Bytes are compared as unsigned, since a plain char may be negative and would then never equal
  // a value such as 0xC2.
  auto u = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  if (at_end) {
    const unsigned char c = u(s.size() - 1);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (s.size() >= 2 && u(s.size() - 2) == 0xC2 && (c == 0x85 || c == 0xA0)) return 2;
    if (s.size() >= 3) {
      // The three-byte forms are listed once, in the forward test below, and the last three bytes
      // are run through it. The answer must be exactly 3: for the ending " ab" the forward test
      // gives 1 for the leading blank, which is not at the end of s.
      const std::string_view t = s.substr(s.size() - 3);
      return white_at(t, false) == 3 ? 3 : 0;
    }
    return 0;
  }
  const unsigned char c = u(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (s.size() >= 2 && c == 0xC2 && (u(1) == 0x85 || u(1) == 0xA0)) return 2;
  if (s.size() < 3) return 0;
  const unsigned char c1 = u(1), c2 = u(2);
  if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3;  // U+1680
  // In valid UTF-8 the range up to 0x8A is U+2000 to U+200A, and the single values are U+2028,
  // U+2029 and U+202F. The zero-width space U+200B (E2 80 8B) is not trimmed.
  if (c == 0xE2 && c1 == 0x80 && (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))
    return 3;                                           // U+2000-202F
  if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3;  // U+3000
  return 0;
}

}  // namespace

// white_at answers in bytes, so a multi-byte space is removed whole and the view never ends inside
// a character. An empty view gives 0, which stops both loops.
std::string_view trim(std::string_view text) {
  while (size_t n = white_at(text, false)) text.remove_prefix(n);
  while (size_t n = white_at(text, true)) text.remove_suffix(n);
  return text;
}

std::optional<uint32_t> parse_u32(std::string_view text, bool allow_plus) {
  if (allow_plus && !text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // 64 bits leave room for one step past the limit: v is at most 4294967295 before a digit is
  // added, so v * 10 + 9 cannot wrap. "4294967296" is refused at its last digit, "007" gives 7,
  // and a lone "+" is refused as empty.
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

std::string_view line_timestamp(std::string_view line) {
  if (line.size() < 19) return {};
  // A byte of the form 10xxxxxx at index 19 continues a character begun earlier, so cutting there
  // would split it.
  if (line.size() > 19 && (static_cast<unsigned char>(line[19]) & 0xC0) == 0x80) return {};
  return line.substr(0, 19);
}

bool is_login_line(std::string_view line) { return contains(line, kLoginMarker) && contains(line, "login"); }

std::optional<PassiveChange> parse_passive_change(std::string_view line) {
  bool allocated = true;
  size_t at = line.find(kAllocated);
  size_t len = kAllocated.size();
  // The two markers cannot be confused, because "Successfully allocated" does not occur inside
  // "Successfully unallocated". Should a line hold both, the allocation wins.
  if (at == std::string_view::npos) {
    allocated = false;
    at = line.find(kUnallocated);
    len = kUnallocated.size();
    if (at == std::string_view::npos) return std::nullopt;
  }
  std::string_view rest = line.substr(at + len);
  // Without a comma find gives npos and the whole rest is taken. " abc12, more" becomes "abc12".
  rest = trim(rest.substr(0, rest.find(',')));
  if (rest.empty()) return std::nullopt;
  return PassiveChange{allocated, rest};
}

std::optional<std::string_view> parse_area_generation(std::string_view line) {
  const size_t gen = line.find(kGenerating);
  if (gen == std::string_view::npos) return std::nullopt;
  // The search starts behind the first marker, so an earlier ` area "` is ignored. `Generating
  // level 12 area "X_1" with` gives X_1; an empty pair of quotes gives an empty identifier, not
  // none.
  const size_t word = line.find(kAreaWord, gen + kGenerating.size());
  if (word == std::string_view::npos) return std::nullopt;
  const size_t id_start = word + kAreaWord.size();
  const size_t close = line.find('"', id_start);
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(id_start, close - id_start);
}

std::optional<uint32_t> area_level(std::string_view line) {
  const size_t gen = line.find(kGenerating);
  if (gen == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(gen + kGenerating.size());
  // The blank is required: "Generating level 65 area" gives 65, but a line that stops right after
  // the digits gives none.
  const size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return parse_u32(rest.substr(0, blank), true);
}

bool is_scan_town(std::string_view id) {
  // The page's rule, so that both read an area's level alike: "_town" at the end, "Hideout" at
  // the start, in any letter case (the endgame's and the later difficulties' towns too).
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // Only the identifier's characters are lowered, so the texts passed to ends and begins must
  // already be in lower case. The size test comes first because the iterators would otherwise
  // leave the identifier.
  const auto ends = [&](std::string_view tail) {
    return id.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), id.end() - static_cast<std::ptrdiff_t>(tail.size()),
                      [&](char t, char c) { return t == lower(c); });
  };
  const auto begins = [&](std::string_view head) {
    return id.size() >= head.size() &&
           std::equal(head.begin(), head.end(), id.begin(), [&](char h, char c) { return h == lower(c); });
  };
  return ends("_town") || begins("hideout");
}

std::optional<std::string_view> system_message(std::string_view line) {
  // Only the first "] " counts. "[INFO] : Bob has been slain." gives "Bob has been slain.", while
  // a line with a speaker's name after the bracket has no ": " there and is refused.
  const size_t close = line.find("] ");
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view client = line.substr(close + 2);
  if (!client.starts_with(": ")) return std::nullopt;
  return client.substr(2);
}

// The words between class and level differ by language, so only the shape is checked. "Bob (Witch)
// is now level 12" splits into Bob, Witch, the words "is now level" and 12. A blank in the name, a
// second "(" in the class or a digit among the words rules the message out.
std::optional<LevelUp> parse_level_up(std::string_view m) {
  const size_t open = m.find(" (");
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view name = m.substr(0, open);
  if (name.empty() || has_blank(name)) return std::nullopt;
  const size_t close = m.find(") ", open + 2);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view klass = m.substr(open + 2, close - open - 2);
  if (klass.empty() || contains(klass, "(")) return std::nullopt;
  const std::string_view rest = m.substr(close + 2);
  // The level is whatever follows the last blank, so a message that ends in a blank leaves nothing
  // to parse and is refused.
  const size_t last_blank = rest.rfind(' ');
  if (last_blank == std::string_view::npos) return std::nullopt;
  const std::string_view words = trim(rest.substr(0, last_blank));
  if (words.empty()) return std::nullopt;
  for (char c : words)
    if (c >= '0' && c <= '9') return std::nullopt;
  const auto level = parse_u32(trim(rest.substr(last_blank + 1)), false);
  if (!level) return std::nullopt;
  return LevelUp{name, klass, *level};
}

std::optional<std::string_view> death_name(std::string_view m) {
  for (std::string_view ending :
       {std::string_view(" has been slain."), std::string_view(" ha perso la vita.")}) {
    if (!m.ends_with(ending)) continue;
    const std::string_view name = m.substr(0, m.size() - ending.size());
    // The name must be a single word; otherwise any longer sentence with this ending would count
    // as a death.
    if (!name.empty() && !has_blank(name)) return name;
  }
  return std::nullopt;
}

Reward classify_reward(std::string_view m) {
  // The player's own forms must be tried first: "You gained 2 points" also contains " gained " and
  // would otherwise be a reward for someone named "You".
  for (std::string_view own : {"You have received ", "You gained ", "Hai ricevuto ", "Hai ottenuto "})
    if (m.starts_with(own)) return {RewardKind::Own, {}};
  for (std::string_view marker : {" has received ", " gained ", " ha ricevuto ", " ha ottenuto "}) {
    const size_t at = m.find(marker);
    if (at == std::string_view::npos) continue;
    const std::string_view name = m.substr(0, at);
    // A marker preceded by several words is not taken as a reward, but the remaining markers still
    // get their turn.
    if (!name.empty() && !has_blank(name)) return {RewardKind::Named, name};
  }
  return {};
}

}  // namespace wm::log
