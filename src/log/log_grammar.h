// The line forms of the game's client log that the character scan recognises. Every function
// takes one decoded line (or its system message) without its line end and never fails: a
// line that breaks a rule is simply not of that form.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wm::log {

// The first 19 bytes (YYYY/MM/DD HH:MM:SS) when the line is long enough and they end on a
// character boundary; the digits are not checked. Empty otherwise.
std::string_view line_timestamp(std::string_view line);

// "Async connecting to " and "login", anywhere in the line.
bool is_login_line(std::string_view line);

struct PassiveChange {
  bool allocated;
  std::string_view id;
};
// "Successfully (un)allocated passive skill id: " then the identifier up to a comma or the end.
std::optional<PassiveChange> parse_passive_change(std::string_view line);

// The area identifier of an area-generation line: "Generating level ", later ` area "`, the
// identifier and its closing quote.
std::optional<std::string_view> parse_area_generation(std::string_view line);

// The level written after the first "Generating level " up to the next blank.
std::optional<uint32_t> area_level(std::string_view line);

// Towns and hideouts, which do not count towards an activity's area level: every identifier that
// ends in "_town" or begins with "Hideout", in any letter case.
bool is_scan_town(std::string_view area_id);

// The text after ": " when the line's first "] " is followed by it.
std::optional<std::string_view> system_message(std::string_view line);

struct LevelUp {
  std::string_view name;
  std::string_view klass;
  uint32_t level;
};
// "<name> (<class>) <words> <level>" in any of the game's languages.
std::optional<LevelUp> parse_level_up(std::string_view message);

// "<name> has been slain." or "<name> ha perso la vita."
std::optional<std::string_view> death_name(std::string_view message);

enum class RewardKind { None, Own, Named };
struct Reward {
  RewardKind kind = RewardKind::None;
  std::string_view recipient;  // for Named
};
Reward classify_reward(std::string_view message);

// Unsigned 32-bit decimal with an optional leading '+'; nothing on overflow or stray bytes.
std::optional<uint32_t> parse_u32(std::string_view text, bool allow_plus);

// Trims Unicode white space from both ends.
std::string_view trim(std::string_view text);

}  // namespace wm::log
