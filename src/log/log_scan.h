// The character scan: the whole client log turned into the characters that played in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace wm::log {

inline constexpr size_t kAreasCap = 40;
inline constexpr size_t kZonesCap = 600;
inline constexpr size_t kRewardsCap = 600;
inline constexpr size_t kScanBuffer = 1024 * 1024;
// No line of the game's is near this long; a longer one is skipped rather than held whole.
inline constexpr size_t kMaxLogLine = kScanBuffer;
// How far an area's level may lie above a character's for the area to be the character's.
inline constexpr uint32_t kLevelMargin = 15;

struct LogCharacter {
  std::string name;
  std::string klass;  // "class" in JSON
  uint32_t level = 0;
  std::string lastSeen;
  std::vector<std::string> areas;
  std::vector<std::string> zones;
  std::vector<std::string> rewards;
  std::vector<std::string> passives;
  bool own = false;
  bool named = false;
  bool party = false;
};

// Keys in the record's fixed order: name, class, level, lastSeen, areas, zones, rewards,
// passives, own, named, party.
nlohmann::ordered_json to_json(const LogCharacter& c);
nlohmann::ordered_json to_json(const std::vector<LogCharacter>& list);

// A sliding window over the newest items.
template <class List, class Item>
void push_capped(List& list, Item&& item, size_t cap) {
  if (list.size() >= cap) list.erase(list.begin());
  list.emplace_back(std::forward<Item>(item));
}

// What the scan remembers of one character, or of activity not yet tied to one.
struct Trail {
  std::deque<std::string> areas;
  std::vector<std::string> zones;
  std::deque<std::string> rewards;
  std::string lastAreaLine;
  std::vector<std::pair<bool, std::string>> passives;  // (allocated, identifier)
  uint32_t maxAreaLevel = 0;
  bool areaLineInRewards = false;

  void enter(std::string_view area_id, std::string_view line);
  void visit(std::string_view area_id);
  void reward(std::string_view line);
  void append(const Trail& other);
};

// The scan's state machine, fed one decoded line at a time (line ends removed).
class CharacterScan {
 public:
  void line(std::string_view line);
  // Applies the end-of-file rules and answers the sorted list.
  std::vector<LogCharacter> finish();

 private:
  struct Character {
    LogCharacter record;
    Trail trail;
    bool party = false;
  };
  Trail& active_trail();
  std::optional<size_t> find(std::string_view name) const;
  std::optional<size_t> latest_non_party() const;
  void login();
  void area(std::string_view id, std::string_view line);
  void level_up(std::string_view name, std::string_view klass, uint32_t level, std::string_view ts);
  void presence(size_t c, std::string_view ts);
  bool takes_current(size_t c) const;
  bool fits_session_areas(uint32_t level) const;

  std::vector<Character> chars_;
  std::map<std::string, size_t, std::less<>> by_name_;
  Trail pending_;
  std::optional<size_t> current_;
  bool justLoggedIn_ = false;
  bool newCharacterCandidate_ = false;
  std::vector<std::pair<size_t, uint32_t>> session_;  // (character, count) of this login
  size_t lastSignalled_ = 0;
  bool lastSignalledValid_ = false;
  uint32_t sessionAreaLevel_ = 0;  // of the last area outside towns this login, 0 for none
};

// Feeds every line of raw log bytes that can match a recognised form to the scan; the last
// line needs no line feed. Lines are decoded as UTF-8 with replacement.
void scan_log_bytes(CharacterScan& scan, std::string_view bytes);

using ScanAnswer = std::variant<std::vector<LogCharacter>, std::string>;

// Reads the whole file from its first byte; the operating system's error text, and no partial
// list, when it cannot be opened or read.
ScanAnswer scan_log_characters(const std::string& path);

}  // namespace wm::log
