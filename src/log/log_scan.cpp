/*
 * Log lines go one at a time into a state machine that works out whose activity each records.
 * Passive changes, areas and rewards collect in the current character's trail, or in a pending
 * trail while nobody is current. Level-ups, deaths and named rewards are the signals that choose
 * the current character and mark others as party members. A login ends the current choice but
 * keeps the characters found so far. The closing step settles what is still pending, replays
 * passive changes into a final list, and sorts the result.
 */
#include "log/log_scan.h"

#include <algorithm>

#include "log/log_grammar.h"

namespace wm::log {

void Trail::enter(std::string_view area_id, std::string_view line) {
  push_capped(areas, std::string(area_id), kAreasCap);
  visit(area_id);
  // Town levels are left out, so maxAreaLevel measures only places where the character fought.
  if (!is_scan_town(area_id)) {
    if (auto level = area_level(line); level && *level > maxAreaLevel) maxAreaLevel = *level;
  }
  lastAreaLine.assign(line);
  areaLineInRewards = false;
}

void Trail::visit(std::string_view area_id) {
  // Unlike the sliding areas list, zones keeps the earliest distinct ids: once full, new ones are
  // dropped.
  if (zones.size() >= kZonesCap) return;
  if (std::find(zones.begin(), zones.end(), area_id) != zones.end()) return;
  zones.emplace_back(area_id);
}

void Trail::reward(std::string_view line) {
  // The area line is stored once, ahead of the first reward found there. Two rewards in one area
  // give three entries: area, reward, reward. An area without rewards leaves none.
  if (!areaLineInRewards && !lastAreaLine.empty()) {
    push_capped(rewards, lastAreaLine, kRewardsCap);
    areaLineInRewards = true;
  }
  push_capped(rewards, std::string(line), kRewardsCap);
}

void Trail::append(const Trail& other) {
  for (const auto& a : other.areas) push_capped(areas, a, kAreasCap);
  for (const auto& z : other.zones) visit(z);
  maxAreaLevel = std::max(maxAreaLevel, other.maxAreaLevel);
  for (const auto& r : other.rewards) push_capped(rewards, r, kRewardsCap);
  passives.insert(passives.end(), other.passives.begin(), other.passives.end());
  // An other trail that saw no area must not wipe the area line that later rewards here still
  // need.
  if (!other.lastAreaLine.empty()) {
    lastAreaLine = other.lastAreaLine;
    areaLineInRewards = other.areaLineInRewards;
  }
}

Trail& CharacterScan::active_trail() { return current_ ? chars_[*current_].trail : pending_; }

std::optional<size_t> CharacterScan::find(std::string_view name) const {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

std::optional<size_t> CharacterScan::latest_non_party() const {
  // Timestamps compare as text, and a character never given one has an empty string, which sorts
  // before all others.
  std::optional<size_t> best;
  for (size_t i = 0; i < chars_.size(); ++i) {
    if (chars_[i].party) continue;
    // On equal timestamps the character listed later wins.
    if (!best || chars_[i].record.lastSeen >= chars_[*best].record.lastSeen) best = i;
  }
  return best;
}

void CharacterScan::login() {
  // Passives gathered while nobody was current are saved to the most recently seen non-party
  // character. The rest of the pending trail is dropped, so this must run before the reset below.
  if (!current_ && !pending_.passives.empty()) {
    if (auto best = latest_non_party()) {
      auto& to = chars_[*best].trail.passives;
      to.insert(to.end(), pending_.passives.begin(), pending_.passives.end());
    }
  }
  pending_ = Trail{};
  session_.clear();
  lastSignalledValid_ = false;
  justLoggedIn_ = true;
  newCharacterCandidate_ = false;
  sessionAreaLevel_ = 0;
  current_.reset();
}

void CharacterScan::area(std::string_view id, std::string_view line) {
  // A fresh character starts in the campaign's first area right after logging in.
  if (justLoggedIn_)
    newCharacterCandidate_ = id == "G1_1";
  else if (id != "G1_1")
    newCharacterCandidate_ = false;
  // This holds the latest level rather than the highest, so returning to an easier area relaxes
  // the fit test in takes_current.
  if (!is_scan_town(id))
    if (auto level = area_level(line)) sessionAreaLevel_ = *level;
  if (current_) {
    auto& c = chars_[*current_];
    c.trail.enter(id, line);
    c.record.lastSeen.assign(line_timestamp(line));
  } else {
    pending_.enter(id, line);
  }
  justLoggedIn_ = false;
}

void CharacterScan::level_up(std::string_view name, std::string_view klass, uint32_t level,
                             std::string_view ts) {
  auto idx = find(name);
  if (idx) {
    auto& c = chars_[*idx];
    // A lower level under a known name means a new character took the name over.
    if (c.record.level > level) {
      // The old trail belongs to the previous holder of the name. Equal or higher levels keep it.
      c.trail = Trail{};
      c.record.own = false;
    }
  } else {
    idx = chars_.size();
    Character c;
    c.record.name.assign(name);
    chars_.push_back(std::move(c));
    by_name_.emplace(std::string(name), *idx);
  }
  auto& c = chars_[*idx];
  c.record.klass.assign(klass);
  c.record.level = level;
  // Ownership is proved by reaching level 2 while still in the first area after a login. It must
  // be set before presence(), which reads it to decide who becomes current.
  if (level == 2 && newCharacterCandidate_) {
    c.record.own = true;
    c.party = false;
    newCharacterCandidate_ = false;
  }
  presence(*idx, ts);
}

void CharacterScan::presence(size_t c, std::string_view ts) {
  if (current_ && *current_ != c && chars_[*current_].record.own && !chars_[c].record.own)
    chars_[c].party = true;

  // Only a change of name counts. The first signal enters a name with 0 and each return after
  // another name adds one: A, A, B, A leaves A at 1 and B at 0.
  if (!(lastSignalledValid_ && lastSignalled_ == c)) {
    auto it = std::find_if(session_.begin(), session_.end(), [&](const auto& e) { return e.first == c; });
    if (it != session_.end())
      ++it->second;
    else
      session_.emplace_back(c, 0);
    const bool own_active = std::any_of(session_.begin(), session_.end(), [&](const auto& e) {
      return e.second > 0 && chars_[e.first].record.own;
    });
    if (own_active) {
      for (const auto& e : session_)
        if (e.second > 0 && !chars_[e.first].record.own) chars_[e.first].party = true;
      // Dropping a current character now known as party lets takes_current below judge the new
      // name without a rival.
      if (current_ && chars_[*current_].party) current_.reset();
    }
    lastSignalled_ = c;
  }

  auto& ch = chars_[c];
  if (ch.party) {
    ch.record.lastSeen.assign(ts);
  } else if (takes_current(c)) {
    if (!current_) {
      // Activity from before the first accepted name of this login becomes that character's.
      // Emptying pending_ keeps it from being added twice.
      ch.trail.append(pending_);
      pending_ = Trail{};
    }
    current_ = c;
    ch.record.lastSeen.assign(ts);
  }
  // Otherwise a name the log does not tie to the player (another player's level-up or death):
  // it neither takes the activity that follows nor counts as seen.
  lastSignalledValid_ = true;
}

bool CharacterScan::fits_session_areas(uint32_t level) const {
  // With a margin of 15, a level 10 character fits areas up to 25 but not 26. Before any area
  // level is known everyone fits. The 64-bit sum cannot wrap.
  return sessionAreaLevel_ == 0 || uint64_t{level} + kLevelMargin >= sessionAreaLevel_;
}

// The player plays one character per login: the first name signalled after it whose level fits
// the areas the player generates becomes current, and another takes over only when it is the
// player's own or the areas are too high for the current one and not for it.
bool CharacterScan::takes_current(size_t c) const {
  if ((current_ && *current_ == c) || chars_[c].record.own) return true;
  if (!fits_session_areas(chars_[c].record.level)) return false;
  if (!current_) return true;
  const auto& now = chars_[*current_].record;
  return !now.own && !fits_session_areas(now.level);
}

void CharacterScan::line(std::string_view line) {
  if (is_login_line(line)) return login();
  if (auto change = parse_passive_change(line)) {
    active_trail().passives.emplace_back(change->allocated, std::string(change->id));
    return;
  }
  if (auto id = parse_area_generation(line)) return area(*id, line);

  const auto message = system_message(line);
  if (!message) return;
  const std::string_view ts = line_timestamp(line);
  if (auto up = parse_level_up(*message)) return level_up(up->name, up->klass, up->level, ts);

  const Reward reward = classify_reward(*message);
  std::optional<std::string_view> name = death_name(*message);
  if (!name) {
    if (reward.kind == RewardKind::Own) return active_trail().reward(line);
    if (reward.kind == RewardKind::Named) name = reward.recipient;
  }
  if (!name) return;
  // Signalling comes first because it may change the current character, and so the trail that
  // receives the reward. A known party member's reward is not stored; one for an unknown name is.
  if (auto idx = find(*name)) {
    presence(*idx, ts);
    if (reward.kind != RewardKind::None && !chars_[*idx].party) active_trail().reward(line);
  } else if (reward.kind != RewardKind::None) {
    active_trail().reward(line);
  }
}

std::vector<LogCharacter> CharacterScan::finish() {
  if (!current_) {
    if (auto best = latest_non_party()) {
      auto& c = chars_[*best];
      // Activity far above the character's level belongs to someone else: keep only the
      // passives, which the game writes for the player's own character alone.
      if (uint64_t{c.record.level} + kLevelMargin >= pending_.maxAreaLevel) {
        c.trail.append(pending_);
      } else {
        c.trail.passives.insert(c.trail.passives.end(), pending_.passives.begin(), pending_.passives.end());
      }
    }
  }

  std::vector<LogCharacter> out;
  out.reserve(chars_.size());
  for (size_t i = 0; i < chars_.size(); ++i) {
    auto& c = chars_[i];
    LogCharacter r = std::move(c.record);
    r.areas.assign(c.trail.areas.begin(), c.trail.areas.end());
    r.zones = std::move(c.trail.zones);
    r.rewards.assign(c.trail.rewards.begin(), c.trail.rewards.end());
    for (auto& [allocated, id] : c.trail.passives) {
      // Replaying in order, erasing first, prevents duplicates and moves a reallocated passive to
      // the end: +a, +b, -a, +a gives b, a.
      std::erase(r.passives, id);
      if (allocated) r.passives.push_back(id);
    }
    r.named = current_ && *current_ == i;
    r.party = c.party;
    out.push_back(std::move(r));
  }
  // Non-party characters come first, newest first within each group. The stable sort keeps ties in
  // the order the names were first met.
  std::stable_sort(out.begin(), out.end(), [](const LogCharacter& a, const LogCharacter& b) {
    if (a.party != b.party) return !a.party;
    return a.lastSeen > b.lastSeen;
  });
  chars_.clear();
  by_name_.clear();
  current_.reset();
  return out;
}

nlohmann::ordered_json to_json(const LogCharacter& c) {
  nlohmann::ordered_json j;
  j["name"] = c.name;
  j["class"] = c.klass;
  j["level"] = c.level;
  j["lastSeen"] = c.lastSeen;
  j["areas"] = c.areas;
  j["zones"] = c.zones;
  j["rewards"] = c.rewards;
  j["passives"] = c.passives;
  j["own"] = c.own;
  j["named"] = c.named;
  j["party"] = c.party;
  return j;
}

nlohmann::ordered_json to_json(const std::vector<LogCharacter>& list) {
  auto j = nlohmann::ordered_json::array();
  for (const auto& c : list) j.push_back(to_json(c));
  return j;
}

}  // namespace wm::log
