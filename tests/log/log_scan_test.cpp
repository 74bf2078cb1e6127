/*
 * Checks how a game client's log is turned into character records, by writing small logs to a
 * temporary file, scanning them and comparing the records that come back. The first helpers build
 * single log lines, so a test reads as a short sequence of events whose times and order decide the
 * outcome. Where a rule can be stated by hand, the expected areas, rewards, passives and flags are
 * spelled out. Where the reader's buffering, marker search or indexes are at stake, the result is
 * compared with a plainer computation of the same answer: every line fed directly, a byte-by-byte
 * search or a reference scan. The random logs use fixed seeds, and a failing comparison there that
 * runs in rounds reports its round number.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_scan.h"
#include "log/log_scan_reader.h"
#include "log_scan_reference.h"
#include "log_test_support.h"

namespace wm::log {
namespace {

using testing::fixture_path;
using testing::TempDir;
using Texts = std::vector<std::string>;

// One log line at a given time of 2025/03/01.
std::string at(const std::string& hms, const std::string& body) {
  // The header ends in "] ", so a body that starts with ": " yields the sequence "] : " of a
  // system message, while a chat body such as "#Bram: ..." does not. The helpers below rely on
  // this to choose which kind of line they make.
  return "2025/03/01 " + hms + " 4711 9f8e7d6c [INFO Client 2040] " + body + "\n";
}
// Has no ": " before the text, unlike level-ups and messages; the same goes for the area and
// passive lines.
std::string login(const std::string& hms) { return at(hms, "Async connecting to eu1.login.example:6112"); }
std::string area(const std::string& hms, const std::string& id, int level = 1) {
  return at(hms, "Generating level " + std::to_string(level) + " area \"" + id + "\" with seed 99");
}
std::string level_up(const std::string& hms, const std::string& name, int level,
                     const std::string& klass = "Monk") {
  return at(hms, ": " + name + " (" + klass + ") is now level " + std::to_string(level));
}
std::string message(const std::string& hms, const std::string& text) { return at(hms, ": " + text); }
std::string passive(const std::string& hms, const std::string& id, bool allocated = true) {
  return at(hms, std::string("Successfully ") + (allocated ? "allocated" : "unallocated") +
                     " passive skill id: " + id + ", name: Some Node");
}
// Drops exactly one character, the line feed that at() appends. Expected rewards need this because
// the scan stores lines without their ends, and callers also use it to swap LF for CR LF.
std::string trimmed(const std::string& line) { return line.substr(0, line.size() - 1); }

// Goes through a real file, so the block reader and its marker filter are tested along with the
// rules. A failed scan is recorded with ADD_FAILURE, since the fatal ASSERT macros cannot be used
// in a function that returns a value; the caller then carries on with an empty list.
std::vector<LogCharacter> scan_text(const std::string& text) {
  TempDir dir;
  const auto a = scan_log_characters(dir.write("Client.txt", text));
  if (auto* err = std::get_if<std::string>(&a)) {
    ADD_FAILURE() << *err;
    return {};
  }
  return std::get<std::vector<LogCharacter>>(a);
}

std::vector<LogCharacter> scan_fixture(const std::string& name) {
  const auto a = scan_log_characters(fixture_path(name));
  if (auto* err = std::get_if<std::string>(&a)) {
    ADD_FAILURE() << *err;
    return {};
  }
  return std::get<std::vector<LogCharacter>>(a);
}

// Returns a pointer into the given list, so the list has to outlive it, or null when no record has
// that name. Tests that hold the result of a scan in a local variable meet the first condition.
const LogCharacter* named(const std::vector<LogCharacter>& list, const std::string& name) {
  for (const auto& c : list)
    if (c.name == name) return &c;
  return nullptr;
}

// Keeps the order of the scan's answer, so comparing the result with a list checks the sorting as
// well as who was found.
Texts names(const std::vector<LogCharacter>& list) {
  Texts out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

TEST(ScanLog, LoginHandsPendingPassivesToTheLatestNonPartyCharacter) {
  const auto list = scan_fixture("login_flushes_passives.txt");
  // Cid was seen last, but as a party member; Bram is the latest of the player's own.
  EXPECT_EQ(names(list), (Texts{"Bram", "Aria", "Cid"}));
  EXPECT_EQ(named(list, "Bram")->passives, Texts{"node_a"});
  EXPECT_TRUE(named(list, "Aria")->passives.empty());
  EXPECT_TRUE(named(list, "Cid")->party);
  EXPECT_EQ(named(list, "Cid")->lastSeen, "2025/01/05 18:20:00");
  for (const auto& c : list) EXPECT_FALSE(c.named) << c.name;
}

// The earlier character's data must be gone, not merged: one record remains, and its areas,
// rewards and passives hold just what came after the drop in level.
TEST(ScanLog, LowerLevelUnderAKnownNameStartsANewCharacter) {
  const auto list = scan_fixture("level_reset.txt");
  ASSERT_EQ(list.size(), 1u);
  const auto& c = list[0];
  EXPECT_EQ(c.klass, "Sorceress");
  EXPECT_EQ(c.level, 4u);
  EXPECT_FALSE(c.own);
  EXPECT_TRUE(c.named);
  // The Flask of 12:00:30 is among the rewards below, yet the expected time stays 12:00:05:
  // receiving a reward does not move lastSeen.
  EXPECT_EQ(c.lastSeen, "2025/02/01 12:00:05");
  EXPECT_EQ(c.areas, Texts{"G1_2"});
  EXPECT_EQ(c.zones, Texts{"G1_2"});
  EXPECT_EQ(
      c.rewards,
      (Texts{"2025/02/01 12:00:05 7205 ab [DEBUG Client 7] Generating level 2 area \"G1_2\" with seed 3",
             "2025/02/01 12:00:30 7230 ab [INFO Client 7] : You have received a Flask."}));
  EXPECT_EQ(c.passives, Texts{"new_node"});
}

// One log and the flag its single character must end up with. The text in `what` becomes part of
// the test's name, so it has to be unique within the suite and made of letters, digits and
// underscores.
struct OwnCase {
  const char* what;
  std::string log;
  bool own;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// OwnCase. It makes a failure print the case's name in place of a dump of the struct.
void PrintTo(const OwnCase& p, std::ostream* os) { *os << p.what; }

class OwnCharacter : public ::testing::TestWithParam<OwnCase> {};

// A character counts as own after an unbroken chain: a login, then G1_1 as the first area, then a
// level-up to exactly 2 with no other area in between.
TEST_P(OwnCharacter, OnlyAFreshStartAfterLoginMakesTheCharacterOwn) {
  const auto list = scan_text(GetParam().log);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].own, GetParam().own);
}

// The negative cases each break one link of the chain and leave the rest intact, so a failure
// points at the condition that was lost. Entering G1_1 a second time is not a break, whereas
// G1_town between G1_1 and the level-up is.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnCharacter,
    ::testing::Values(
        OwnCase{"login_G1_1_level2",
                login("10:00:00") + area("10:00:01", "G1_1") + level_up("10:01:00", "Aria", 2), true},
        OwnCase{"first_area_G1_2",
                login("10:00:00") + area("10:00:01", "G1_2") + level_up("10:01:00", "Aria", 2), false},
        OwnCase{"no_login", area("10:00:01", "G1_1") + level_up("10:01:00", "Aria", 2), false},
        OwnCase{"level_3_first",
                login("10:00:00") + area("10:00:01", "G1_1") + level_up("10:01:00", "Aria", 3), false},
        OwnCase{"another_area_in_between",
                login("10:00:00") + area("10:00:01", "G1_1") + area("10:00:30", "G1_town") +
                    level_up("10:01:00", "Aria", 2),
                false},
        OwnCase{"G1_1_again_keeps_the_candidate",
                login("10:00:00") + area("10:00:01", "G1_1") + area("10:00:30", "G1_1") +
                    level_up("10:01:00", "Aria", 2),
                true}),
    [](const auto& info) { return std::string(info.param.what); });

// The shortest log that makes Aria the player's own character. It ends at 10:01:00, so tests that
// append lines start later than that to keep the clock moving forward.
std::string own_aria() {
  return login("10:00:00") + area("10:00:01", "G1_1") + level_up("10:01:00", "Aria", 2);
}

// Bram levels up in the login in which Aria is already known as own, which marks him as party. The
// area that follows still goes to Aria, although Bram was the last name seen; his death at
// 10:04:00 only moves his lastSeen.
TEST(ScanLog, OthersSeenBesideTheOwnCharacterArePartyMembers) {
  const auto list = scan_text(own_aria() + level_up("10:02:00", "Bram", 12, "Ranger") +
                              area("10:03:00", "G1_2", 3) + message("10:04:00", "Bram has been slain."));
  EXPECT_EQ(names(list), (Texts{"Aria", "Bram"}));
  const auto* bram = named(list, "Bram");
  EXPECT_TRUE(bram->party);
  EXPECT_FALSE(bram->named);
  EXPECT_TRUE(bram->areas.empty());
  EXPECT_EQ(bram->lastSeen, "2025/03/01 10:04:00");
  const auto* aria = named(list, "Aria");
  EXPECT_TRUE(aria->named);
  EXPECT_EQ(aria->areas, (Texts{"G1_1", "G1_2"}));
}

// Bram is known and in the party, so his reward is dropped altogether: it reaches neither Aria nor
// his own record.
TEST(ScanLog, RewardsOfPartyMembersStayWithThem) {
  const auto list = scan_text(own_aria() + level_up("10:02:00", "Bram", 12) +
                              message("10:03:00", "Bram has received 2 Passive Skill Points."));
  EXPECT_TRUE(named(list, "Aria")->rewards.empty());
  EXPECT_TRUE(named(list, "Bram")->rewards.empty());
}

// Zed never levelled up and so has no record. Unlike a reward that names a known party member,
// this one is credited to Aria, together with the line of the area it was received in.
TEST(ScanLog, NamedRewardForAnUnknownNameGoesToTheCurrentCharacter) {
  const std::string area_line = area("10:05:00", "G1_3", 4);
  const std::string reward = message("10:05:30", "Zed has received a Book of Skill.");
  const auto list = scan_text(own_aria() + area_line + reward);
  EXPECT_EQ(named(list, "Aria")->rewards, (Texts{trimmed(area_line), trimmed(reward)}));
}

// An area line is stored once, ahead of the first reward received in it: a1 heads both r1 and r2,
// a3 heads r3, and a2 is missing because nothing was received there. `early` precedes both the
// first area and the level-up that creates Aria, so it stands alone at the front and is still
// hers. The last message shows that Italian wording is recognised too.
TEST(ScanLog, RewardsAreGroupedUnderTheirArea) {
  const std::string early = message("10:00:00", "You have received a Flask.");
  const std::string a1 = area("10:00:10", "G1_2", 2);
  const std::string r1 = message("10:00:20", "You have received 2 Passive Skill Points.");
  const std::string r2 = message("10:00:30", "You gained 10% increased Spirit.");
  const std::string a2 = area("10:01:00", "G1_3", 3);
  const std::string a3 = area("10:02:00", "G1_4", 4);
  const std::string r3 = message("10:02:30", "Hai ricevuto una gemma.");
  const auto list = scan_text(early + level_up("10:00:05", "Aria", 5) + a1 + r1 + r2 + a2 + a3 + r3);
  EXPECT_EQ(list.at(0).rewards,
            (Texts{trimmed(early), trimmed(a1), trimmed(r1), trimmed(r2), trimmed(a3), trimmed(r3)}));
}

TEST(ScanLog, DeathPlacesTheCharacter) {
  // After the login Aria's death is the first sign of a character, so the next area is hers.
  const auto list =
      scan_text(level_up("10:00:00", "Aria", 5) + level_up("10:01:00", "Bram", 7) + login("10:10:00") +
                message("10:12:00", "Aria ha perso la vita.") + area("10:13:00", "G1_5", 5));
  EXPECT_EQ(named(list, "Aria")->areas, Texts{"G1_5"});
  EXPECT_TRUE(named(list, "Aria")->named);
  EXPECT_TRUE(named(list, "Bram")->areas.empty());
  // Latest first: Aria was seen again after the login, Bram last at 10:01:00.
  EXPECT_EQ(names(list), (Texts{"Aria", "Bram"}));
}

// The player plays one character per login: another name's level-up or death in the same
// session is another player's, unless the areas the player generates say otherwise.
TEST(ScanLog, AnotherNameInTheSameLoginDoesNotTakeTheActivity) {
  // Bram is the first name after the login, so the session is his. Aria is known from before, but
  // her death at 10:12:00 does not hand it over, and an area of level 5 is close enough to Bram's
  // 7 to give no reason for a change.
  const auto list =
      scan_text(level_up("09:00:00", "Aria", 5) + login("10:00:00") + level_up("10:01:00", "Bram", 7) +
                message("10:12:00", "Aria ha perso la vita.") + area("10:13:00", "G1_5", 5));
  EXPECT_EQ(named(list, "Bram")->areas, Texts{"G1_5"});
  EXPECT_TRUE(named(list, "Bram")->named);
  EXPECT_TRUE(named(list, "Aria")->areas.empty());
  // The death seen in Bram's session is not even counted as a sighting of Aria: her time stays at
  // the level-up before the login. A member of an own character's party differs here, as the death
  // of Bram at 10:04:00 in the party test does count.
  EXPECT_EQ(named(list, "Aria")->lastSeen, "2025/03/01 09:00:00");
}

// Lines of a real log (the party's level-ups, a reward of the player's); the area lines around
// them are this test's.
TEST(ScanLog, APartyMembersLevelUpDoesNotTakeThePlayersAreas) {
  const std::string player =
      "2025/01/05 06:45:18 1186366 3ef2336d [INFO Client 7412] : jengablox (Invoker) is now level 50\n";
  const std::string member =
      "2025/01/05 06:59:01 1187203 3ef2336d [INFO Client 7412] : SlightOfFist (Gemling Legionnaire) is now "
      "level 50\n";
  // Both names reach level 50, so the areas of level 48 to 50 fit either of them. Fitting equally
  // well is not enough to take over: the first name keeps the session.
  const auto list = scan_text(login("06:40:00") + area("06:41:00", "C_G1_10", 48) + player + member +
                              area("07:01:00", "C_G1_11", 49) + area("07:10:00", "C_G1_12", 50));
  const auto* jenga = named(list, "jengablox");
  const auto* slight = named(list, "SlightOfFist");
  ASSERT_NE(jenga, nullptr);
  ASSERT_NE(slight, nullptr);
  // C_G1_10 was entered before any level-up of this login. It is held until jengablox appears and
  // then credited to that record, ahead of the two later areas.
  EXPECT_EQ(jenga->areas, (Texts{"C_G1_10", "C_G1_11", "C_G1_12"}));
  EXPECT_TRUE(jenga->named);
  EXPECT_TRUE(slight->areas.empty());
  EXPECT_FALSE(slight->named);
  // Not seen as the player's: the player's character stays first for the page's choice.
  EXPECT_EQ(names(list).front(), "jengablox");
}

// Wisp is the first name after the login, but at level 5 it is 31 levels below the area of level
// 36, so the session is not given to it. The reward waits until Brakka, at level 37, fits the
// area.
TEST(ScanLog, ALowLevelNameDoesNotTakeARewardOfTheAreasThePlayerIsIn) {
  const std::string reward = at("20:14:07", ": You have received +10% to [Resistances|Fire Resistance].");
  const auto list = scan_text(login("20:00:00") + area("20:01:00", "G3_5", 36) +
                              level_up("20:05:00", "Wisp", 5, "Sorceress") + reward +
                              level_up("20:20:00", "Brakka", 37, "Warrior"));
  const auto* wisp = named(list, "Wisp");
  const auto* brakka = named(list, "Brakka");
  ASSERT_NE(wisp, nullptr);
  ASSERT_NE(brakka, nullptr);
  EXPECT_TRUE(wisp->rewards.empty());
  // A fatal check, because back() on an empty vector is undefined behaviour. Only the last entry
  // is compared, since lines stored before the reward are not what this test is about.
  ASSERT_FALSE(brakka->rewards.empty());
  EXPECT_EQ(brakka->rewards.back(), trimmed(reward));
  EXPECT_TRUE(brakka->named);
}

// The area of level 30 is 22 levels above Pip, while Ora at 29 is one level away, so Ora's
// level-up takes the session. What was already credited does not move: G2_1 stays with Pip and
// only the area entered afterwards goes to Ora.
TEST(ScanLog, AnotherNameTakesOverWhenTheAreasAreTooHighForTheCurrentOne) {
  // Pip levelled first after the login, then the areas came out far above Pip; Ora fits them.
  const auto list =
      scan_text(login("10:00:00") + level_up("10:01:00", "Pip", 8) + area("10:01:05", "G2_1", 30) +
                level_up("10:02:00", "Ora", 29) + area("10:03:00", "G2_2", 31));
  EXPECT_TRUE(named(list, "Ora")->named);
  EXPECT_EQ(named(list, "Ora")->areas, Texts{"G2_2"});
  EXPECT_EQ(named(list, "Pip")->areas, Texts{"G2_1"});
}

// A level-up is what creates a record. A login, an area, a reward, a death and a passive together
// leave nothing to attach the activity to, and the scan answers an empty list, not an error.
TEST(ScanLog, WithoutLevelUpsThereAreNoCharacters) {
  const auto list = scan_text(login("10:00:00") + area("10:00:01", "G1_1") +
                              message("10:00:02", "You have received a Flask.") +
                              message("10:00:03", "Zed has been slain.") + passive("10:00:04", "n1"));
  EXPECT_TRUE(list.empty());
}

// Each body repeats the wording of a system message behind a chat prefix. As "] " is then followed
// by "#", "@" or "%" in place of ":", Bram gets no record and Aria no reward.
TEST(ScanLog, ChatThatLooksLikeSystemMessagesChangesNothing) {
  const auto list =
      scan_text(level_up("10:00:00", "Aria", 5) + at("10:00:01", "#Bram: Bram (Monk) is now level 9") +
                at("10:00:02", "@From Bram: Aria has been slain.") +
                at("10:00:03", "%Bram: You have received everything"));
  EXPECT_EQ(names(list), Texts{"Aria"});
  EXPECT_TRUE(list[0].rewards.empty());
}

TEST(ScanLog, LoginPassiveAndAreaFormsMatchAnywhereInTheLine) {
  const auto list =
      scan_text(level_up("10:00:00", "Aria", 5) +
                at("10:00:01", "#Bram: Successfully allocated passive skill id: chat_node, x") +
                at("10:00:02", "%Bram: Generating level 3 area \"G1_3\" seed") +
                at("10:00:03", "#Bram: Async connecting to my login trick") + area("10:00:04", "G1_4"));
  // The fake login in chat ends the session, so the last area is left unattributed until the
  // end, where it goes to Aria as her level allows.
  EXPECT_EQ(list.at(0).passives, Texts{"chat_node"});
  EXPECT_EQ(list.at(0).areas, (Texts{"G1_3", "G1_4"}));
  EXPECT_FALSE(list.at(0).named);
}

// The list after each step: a; a b; b; b c; b c a; b a; and b a again, because taking back zzz,
// which was never allocated, changes nothing. A passive allocated anew goes to the end and does
// not return to its old place.
TEST(ScanLog, PassivesAreReplayed) {
  const auto list =
      scan_text(level_up("10:00:00", "Aria", 5) + passive("10:00:01", "a") + passive("10:00:02", "b") +
                passive("10:00:03", "a", false) + passive("10:00:04", "c") + passive("10:00:05", "a") +
                passive("10:00:06", "c", false) + passive("10:00:07", "zzz", false));
  EXPECT_EQ(list.at(0).passives, (Texts{"b", "a"}));
}

// Areas and rewards keep the newest entries, zones the oldest. Of 601 distinct areas, Z0 to Z600,
// the last 40 begin at 601 - 40 = 561, while the zones fill up at Z599 and leave Z600 out.
TEST(ScanLog, CapsAreSlidingWindowsOrFirstComeForZones) {
  std::string log = level_up("09:00:00", "Aria", 5);
  for (int i = 0; i < 601; ++i) log += area("10:00:00", "Z" + std::to_string(i));
  for (int i = 0; i < 601; ++i)
    log += message("11:00:00", "You have received item " + std::to_string(i) + ".");
  const auto list = scan_text(log);
  const auto& c = list.at(0);
  ASSERT_EQ(c.areas.size(), 40u);
  EXPECT_EQ(c.areas.front(), "Z561");
  EXPECT_EQ(c.areas.back(), "Z600");
  ASSERT_EQ(c.zones.size(), 600u);
  EXPECT_EQ(c.zones.front(), "Z0");
  EXPECT_EQ(c.zones.back(), "Z599");
  ASSERT_EQ(c.rewards.size(), 600u);
  // 601 rewards and the area line before them: the two oldest slide out.
  EXPECT_EQ(c.rewards.front(), trimmed(message("11:00:00", "You have received item 1.")));
  EXPECT_EQ(c.rewards.back(), trimmed(message("11:00:00", "You have received item 600.")));
}

// Areas are a trail of visits, repeats included. Zones are a set in order of first visit, and a
// return after other areas, such as the last G1_town, is recognised as well as an immediate
// repeat.
TEST(ScanLog, RepeatedAreasStayInAreasButOnceInZones) {
  std::string log = level_up("09:00:00", "Aria", 5);
  for (const char* id : {"G1_1", "G1_town", "G1_1", "G1_2", "G1_town"}) log += area("10:00:00", id);
  const auto list = scan_text(log);
  EXPECT_EQ(list.at(0).areas, (Texts{"G1_1", "G1_town", "G1_1", "G1_2", "G1_town"}));
  EXPECT_EQ(list.at(0).zones, (Texts{"G1_1", "G1_town", "G1_2"}));
}

// One area generated after a login that no character follows. Aria's level is 10 in each case, so
// area_level alone sets the distance, unless area_id names a place whose level is ignored.
struct EndCase {
  const char* what;
  int area_level;
  const char* area_id;
  bool whole_trail;  // else only the passives
};
void PrintTo(const EndCase& p, std::ostream* os) { *os << p.what; }

class EndOfFile : public ::testing::TestWithParam<EndCase> {};

// The login closes Aria's session and no level-up or death opens another, so the area, the reward
// and the passive are still pending when the file ends. Passives are handed over whatever the
// level; areas and rewards need the area to be within 15 levels. Activity placed this way leaves
// `named` false.
TEST_P(EndOfFile, UnattributedActivityGoesToTheLatestCharacterWithinFifteenLevels) {
  const auto& c = GetParam();
  const auto list = scan_text(
      level_up("10:00:00", "Aria", 10) + login("10:10:00") + area("10:10:05", c.area_id, c.area_level) +
      message("10:10:10", "You have received a Flask.") + passive("10:10:20", "late_node"));
  const auto& aria = list.at(0);
  EXPECT_FALSE(aria.named);
  EXPECT_EQ(aria.passives, Texts{"late_node"});
  EXPECT_EQ(aria.areas.size(), c.whole_trail ? 1u : 0u);
  // Two entries, because the area line is stored in front of the Flask.
  EXPECT_EQ(aria.rewards.size(), c.whole_trail ? 2u : 0u);
}

// The limit is inclusive: 10 + 15 = 25 passes and 26 does not. The other cases use level 60, fifty
// above Aria, and still keep the whole trail, which shows that the levels of towns and hideouts
// are left out of the comparison.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfFile,
    ::testing::Values(EndCase{"level_plus_15", 25, "G2_1", true}, EndCase{"level_plus_16", 26, "G2_1", false},
                      EndCase{"town_levels_do_not_count", 60, "G2_town", true},
                      EndCase{"hideout_levels_do_not_count", 60, "HideoutCanal", true},
                      EndCase{"later_towns_do_not_count", 60, "C_G1_town", true},
                      EndCase{"the_endgame_town_does_not_count", 60, "G_Endgame_Town", true}),
    [](const auto& info) { return std::string(info.param.what); });

// Both characters are level 10 and so fit the area equally; the later sighting, 10:05:00 against
// 10:00:00, is what picks Bram.
TEST(ScanLog, EndOfFileChoosesTheLatestNonPartyCharacter) {
  const auto list =
      scan_text(level_up("10:00:00", "Aria", 10) + login("10:04:00") + level_up("10:05:00", "Bram", 10) +
                login("10:10:00") + area("10:10:05", "G1_2", 3));
  EXPECT_EQ(named(list, "Bram")->areas, Texts{"G1_2"});
  EXPECT_TRUE(named(list, "Aria")->areas.empty());
}

TEST(ScanLog, SortPutsPartyLastAndEmptyTimesLastWithTiesInLogOrder) {
  // Line whose 19th byte is inside a character: it has no timestamp.
  const std::string no_time = std::string(18, 'x') + "\xC3\xA9] : Eve (Monk) is now level 3\n";
  // A timestamp is 19 bytes long, and here a cut after byte 19 would split the two-byte character,
  // so Eve's time is empty. The logins matter: each opens a new session, so Dan, Cal and Ben are
  // not taken for members of Aria's party as Pat is.
  const auto list =
      scan_text(no_time + own_aria() + level_up("10:02:00", "Pat", 12) + login("10:30:00") +
                level_up("10:40:00", "Dan", 4) + login("10:40:00") + level_up("10:40:00", "Cal", 4) +
                login("10:40:00") + level_up("10:40:00", "Ben", 4));
  // Dan, Cal and Ben share 10:40:00 and stay in log order, which needs a stable sort. Aria follows
  // with 10:01:00, then Eve without a time. Pat comes last as a party member despite a later time
  // than Aria's.
  EXPECT_EQ(names(list), (Texts{"Dan", "Cal", "Ben", "Aria", "Eve", "Pat"}));
  EXPECT_EQ(named(list, "Eve")->lastSeen, "");
  EXPECT_TRUE(named(list, "Pat")->party);
  int count = 0;
  for (const auto& c : list) count += c.named;
  // At most one record may carry `named`, however many sessions the log holds; here it is Ben,
  // whose level-up follows the last login.
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(named(list, "Ben")->named);
}

// The name alone identifies a character. The class is just the text of the latest level-up, so a
// change of the client's language updates it and does not start a second record; the level rises
// from 5 to 6, so no reset applies either.
TEST(ScanLog, EnglishAndItalianLevelUpsAreTheSameCharacter) {
  const auto list = scan_text(at("10:00:00", ": Aria (Monk) is now level 5") +
                              at("10:10:00", ": Aria (Monaco) è ora al livello 6"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].klass, "Monaco");
  EXPECT_EQ(list[0].level, 6u);
}

// What the scan must answer for a log: every line fed in turn, lines of kMaxLogLine bytes or
// more left out, the last one with or without its line feed.
std::vector<LogCharacter> feed_every_line(std::string_view log) {
  CharacterScan direct;
  size_t pos = 0;
  while (pos < log.size()) {
    // When no line feed is left, find() returns npos and the minimum turns it into the end of the
    // log, so the unfinished last line is taken too. The step to lf + 1 then goes past the end and
    // stops the loop before substr() could be called out of range.
    const size_t lf = std::min(log.find('\n', pos), log.size());
    std::string line(log.substr(pos, lf - pos));
    // The length is tested before the carriage return is removed, so a CR counts towards the
    // limit. Swapping the two steps would accept a CR LF line of exactly kMaxLogLine bytes.
    if (line.size() < kMaxLogLine) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      direct.line(line);
    }
    pos = lf + 1;
  }
  return direct.finish();
}

// Filler lines that match no form, up to exactly `size` bytes.
std::string filler(size_t size) {
  // Works in pieces of up to 120 bytes, each closed by its own line feed: 250 bytes become 120,
  // 120 and 10. A piece is at least one byte, so n - 1 cannot wrap; a size of 1 gives a bare line
  // feed and 0 an empty string. As the filler ends with a line feed, whatever follows starts a new
  // line.
  std::string out;
  while (out.size() < size) {
    const size_t n = std::min<size_t>(size - out.size(), 120);
    out.append(n - 1, 'f');
    out += '\n';
  }
  return out;
}

// The reader takes the file a block at a time: every recognised form, with CR LF and LF ends,
// is put across the end of the first block at every position it has.
TEST(ScanLog, LinesAcrossTheEndOfABlockAreReadWhole) {
  const std::string forms = login("10:00:00") + area("10:00:01", "G1_1") + passive("10:00:02", "n1") +
                            trimmed(level_up("10:00:03", "Aria", 2)) + "\r\n" +
                            trimmed(message("10:00:04", "You have received a Flask.")) + "\r\n" +
                            message("10:00:05", "Aria has been slain.");
  // With shift bytes of `forms` in front of it, the block's end falls exactly shift bytes into the
  // forms. Shift 0 starts them at the second block and the last shift ends them at the first. The
  // subtraction requires `forms` to be no longer than kScanBuffer.
  for (size_t shift = 0; shift <= forms.size(); ++shift) {
    const std::string log = filler(kScanBuffer - shift) + forms + level_up("10:00:06", "Bram", 9);
    const auto list = scan_text(log);
    ASSERT_EQ(to_json(list), to_json(feed_every_line(log))) << "shift " << shift;
    // The direct feed uses the same CharacterScan, so a mistake in the rules would pass the
    // comparison above; these fixed answers would not. Bram levels up after Aria has become own,
    // so he is a party member and sorts behind her despite his later time.
    ASSERT_EQ(names(list), (Texts{"Aria", "Bram"})) << "shift " << shift;
    ASSERT_TRUE(list[0].own) << "shift " << shift;
  }
}

// Every search the processor can run finds the same markers as a byte-by-byte one, at every
// position and beside near misses that pass the first test of two bytes.
TEST(ScanLog, EveryMarkerSearchFindsWhatTheBytewiseOneFinds) {
  // Whole markers are mixed with look-alikes that agree in the first letter and in one further on:
  // "Axy" has A and, two bytes later, y, just as "Async" does. Single letters and runs of x shift
  // what follows to other alignments, and may leave the start of a marker at the very end of the
  // text.
  const std::vector<std::string> pieces = {"] : ",
                                           "] :x",
                                           "Generating level ",
                                           "Generating levex",
                                           "Gxxxxxxxxxxxxv",
                                           "Successfully ",
                                           "Successfullyx",
                                           "Sxxxxxxxxxxy",
                                           "Async connecting to ",
                                           "Asyncx",
                                           "Axy",
                                           "]",
                                           "G",
                                           "S",
                                           "A",
                                           "\n",
                                           "xxxxxxx"};
  // The numbers std::mt19937 yields for a seed are fixed by the C++ standard. Taking remainders in
  // place of a library distribution, whose results may differ between implementations, keeps the
  // texts the same everywhere.
  std::mt19937 rng(7);
  const auto searches = marker_searches();
  // The last search is the yardstick for the others below, so its identity is checked first; with
  // another search in that place the comparison would prove much less.
  ASSERT_EQ(searches.back().name, std::string("bytewise"));
  for (int round = 0; round < 400; ++round) {
    // The length limit is drawn again before each piece and is at least 1, so the text is never
    // empty and the lengths vary from round to round.
    std::string text;
    while (text.size() < 1 + rng() % 300) text += pieces[rng() % pieces.size()];
    const char* end = text.data() + text.size();
    // A search answers `end` when nothing is left. After a hit the next call starts one byte
    // further on, which makes the searches begin at many different alignments and would reveal a
    // hit that is reported twice or skipped.
    auto hits = [&](const MarkerSearch& s) {
      std::vector<size_t> at;
      for (const char* p = text.data(); (p = s.find(p, end)) != end; ++p)
        at.push_back(static_cast<size_t>(p - text.data()));
      return at;
    };
    const auto want = hits(searches.back());
    for (const auto& s : searches) ASSERT_EQ(hits(s), want) << s.name << " in round " << round;
  }
}

// Places one line of a chosen length at a chosen offset. `kept` says whether the level-up at the
// end of that line must be found.
struct LongLineCase {
  const char* what;
  size_t before;  // bytes of other lines before the long one
  size_t length;  // of the long line, without its line feed
  bool last;      // the long line ends the file without a line feed
  bool kept;
};
void PrintTo(const LongLineCase& p, std::ostream* os) { *os << p.what; }

class LongLine : public ::testing::TestWithParam<LongLineCase> {};

// A level-up at the end of a line of the given length, then a short one.
TEST_P(LongLine, ALineOfTheBufferSizeOrMoreIsLeftOutAndTheNextOneRead) {
  const auto& c = GetParam();
  const std::string tail = " [INFO Client 1] : Aria (Monk) is now level 5";
  const std::string head = "2025/03/01 10:00:00 ";
  // The padding goes in front of the level-up, so the marker sits at the line's very end. A reader
  // that took the remainder of an overlong line for a line of its own would then produce Aria,
  // which the check on `kept` catches. The length must be at least that of head and tail together,
  // or the subtraction wraps.
  std::string log = filler(c.before) + head + std::string(c.length - head.size() - tail.size(), 'p') + tail;
  if (!c.last) log += "\n" + level_up("10:00:01", "Bram", 9);
  const auto list = scan_text(log);
  EXPECT_EQ(to_json(list), to_json(feed_every_line(log)));
  // Stated apart from the comparison above, so that the limit itself is tested. Bram's line shows
  // that reading resumes correctly at the next line feed.
  EXPECT_EQ(named(list, "Aria") != nullptr, c.kept);
  EXPECT_EQ(named(list, "Bram") != nullptr, !c.last);
}

// The limit is exclusive: kMaxLogLine - 1 bytes are kept and kMaxLogLine are not, wherever the
// line starts and whether or not a line feed closes it. The 1000 bytes in front move the line away
// from the start of a block.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongLine,
    ::testing::Values(LongLineCase{"one_short_of_the_buffer", 0, kMaxLogLine - 1, false, true},
                      LongLineCase{"the_buffer_size", 0, kMaxLogLine, false, false},
                      LongLineCase{"across_two_blocks_one_short", 1000, kMaxLogLine - 1, false, true},
                      LongLineCase{"across_two_blocks_the_buffer_size", 1000, kMaxLogLine, false, false},
                      LongLineCase{"over_three_blocks", 1000, 2 * kMaxLogLine + 7, false, false},
                      LongLineCase{"last_and_one_short", 1000, kMaxLogLine - 1, true, true},
                      LongLineCase{"last_and_the_buffer_size", 1000, kMaxLogLine, true, false}),
    [](const auto& info) { return std::string(info.param.what); });

// `after` receives the original bytes and returns the final ones. The test applies the change by
// appending or cutting, so the result must be the original with something added at its end, or a
// prefix of it.
struct ChangeCase {
  const char* what;
  std::function<std::string(const std::string& log)> after;  // the file's bytes once changed
};
void PrintTo(const ChangeCase& p, std::ostream* os) { *os << p.what; }

class ChangedWhileRead : public ::testing::TestWithParam<ChangeCase> {};

// The game writes on while the log is scanned, or starts a new one: after the first block has
// been read the file is changed, and the scan answers what it read of the file as it was and
// then as it is.
TEST_P(ChangedWhileRead, TheScanReadsOnFromWhereItWas) {
  std::string log;
  // Fifty names take turns, and the level rises by one with each full turn: N0 is level 1 at i = 0
  // and level 2 at i = 50. No name ever falls to a lower level, which would start a new character.
  // The log spans at least three blocks, so there is more to read after the change.
  for (int i = 0; log.size() < 3 * kScanBuffer; ++i)
    log += level_up("10:00:00", "N" + std::to_string(i % 50), 1 + i / 50) + filler(400);
  TempDir dir;
  const std::string path = dir.write("Client.txt", log);
  const std::string changed = GetParam().after(log);

  SharedReadFile file;
  ASSERT_EQ(file.open(path), "");
  CharacterScan scan;
  bool done = false;
  // The callback runs during the scan, which makes the moment of the change exact without a second
  // thread. `done` limits it to the first read that returned bytes; otherwise a growing file would
  // be extended again after later reads.
  const auto err = scan_log_file(scan, file, [&](uint64_t, size_t got) {
    if (done || got == 0) return;
    done = true;
    if (changed.size() >= log.size()) {
      dir.append(path, std::string_view(changed).substr(log.size()));
    } else {
      // The file is cut through its path while `file` still has it open and the scan's position
      // may already lie beyond the new end.
      std::filesystem::resize_file(path, changed.size());
    }
  });
  ASSERT_EQ(err, "");
  // The first read took the first block whole, so what the scan saw is that block of the old
  // bytes and the rest of the new.
  const std::string seen =
      log.substr(0, kScanBuffer) + (changed.size() > kScanBuffer ? changed.substr(kScanBuffer) : "");
  // If the file has shrunk to less than one block, nothing follows the first one. Its final line,
  // cut wherever the block ended, is then fed as a last line without a line feed, and the scan has
  // to treat it the same way.
  EXPECT_EQ(to_json(scan.finish()), to_json(feed_every_line(seen)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedWhileRead,
    ::testing::Values(
        ChangeCase{"grows", [](const std::string& log) { return log + level_up("11:00:00", "Late", 70); }},
        ChangeCase{"shrinks_into_the_second_block",
                   [](const std::string& log) { return log.substr(0, kScanBuffer + kScanBuffer / 2); }},
        ChangeCase{"shrinks_below_what_was_read", [](const std::string& log) { return log.substr(0, 1000); }},
        ChangeCase{"emptied", [](const std::string&) { return std::string(); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ScanLog, LineEndsEncodingAndLongLines) {
  // CR LF endings, a broken byte in a name, a line longer than the read buffer, and a last
  // line without its line feed.
  std::string log = "2025/03/01 10:00:00 1 a [INFO Client 1] : Ar\xFFia (Monk) is now level 5\r\n";
  // The login straight after this line must still be read, so skipping has to stop exactly at the
  // line feed, several blocks further on.
  log += "2025/03/01 10:00:01 1 a [INFO Client 1] " + std::string(3 * kScanBuffer, 'q') + "\n";
  log += "2025/03/01 10:00:02 1 a [INFO Client 1] Async connecting to eu1.login.example:6112\n";
  log += "2025/03/01 10:00:02 1 a [INFO Client 1] : Bram (Monk) is now level 6";
  const auto list = scan_text(log);
  // The invalid byte 0xFF becomes U+FFFD, written here as its three UTF-8 bytes. The escapes end
  // where they should because "i" is not a hexadecimal digit; a name going on with a letter from a
  // to f would be absorbed into the escape.
  EXPECT_EQ(names(list), (Texts{"Bram", "Ar\xEF\xBF\xBDia"}));
}

TEST(ScanLog, FilteredFileScanEqualsFeedingEveryLine) {
  // Markers land at every position relative to the reader's 16-byte steps.
  std::mt19937 rng(20250301);
  // Recognised forms, chat that imitates them and unrelated engine output. The last body begins
  // with a bracket of its own, so "] : " occurs there after a bracket that does not close the
  // header.
  const std::vector<std::string> bodies = {": Aria (Monk) is now level 7",
                                           ": Bram (Ranger) is now level 9",
                                           ": Bram has been slain.",
                                           ": You have received a Flask.",
                                           ": Aria has received 2 Passive Skill Points.",
                                           "Generating level 12 area \"G2_4\" with seed 5",
                                           "Generating level 2 area \"G1_1\" with seed 5",
                                           "Successfully allocated passive skill id: n1, name: x",
                                           "Successfully unallocated passive skill id: n1, y",
                                           "Async connecting to eu1.login.example:6112",
                                           "[SHADER] Delay: ON",
                                           "[SCENE] Set Source [Riverbank]",
                                           "Got Instance Details from login server",
                                           "#Aria: Aria (Monk) is now level 99",
                                           "] : Cid (Monk) is now level 3"};
  std::string log;
  // The minute runs from 10 to 59 and starts over every 50 lines, so the clock also goes back
  // while the log goes on.
  for (int i = 0; i < 4000; ++i) {
    // Up to 22 bytes of padding, more than one 16-byte step, so the markers shift through all
    // offsets within a step.
    std::string pad(rng() % 23, 'p');
    log += "2025/03/01 10:" + std::to_string(10 + i % 50) + ":00 " + pad + " [INFO Client 1] " +
           bodies[rng() % bodies.size()] + (rng() % 5 == 0 ? "\r\n" : "\n");
  }
  EXPECT_EQ(to_json(scan_text(log)), to_json(feed_every_line(log)));
}

// The scan keeps indexes (the latest non-party character, this login's list, the passives'
// last places) so that no line costs more as the log grows; on any log it must answer what the
// rules read one by one answer. Short random logs of a few names meet every rule often: own
// characters, party members, resets to a lower level, logins, clocks going back.
TEST(ScanLog, IndexesAnswerWhatTheRulesReadOneByOneAnswer) {
  std::mt19937 rng(20251231);
  const std::vector<std::string> names = {"Aria", "Bram", "Cid", "Dana"};
  // Gives 0 to n - 1; n must not be zero.
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 300; ++round) {
    CharacterScan scan;
    testing::ReferenceScan reference;
    // Seconds since 10:00:00. Nine times in ten the clock moves by -1 to +5, otherwise it falls
    // back by 34 to 40, and it is held at 0 or above.
    int second = 0;
    for (int i = 0; i < 200; ++i) {
      // Mostly forward in time, now and then back.
      second = std::max(0, second + static_cast<int>(pick(7)) - (pick(10) == 0 ? 40 : 1));
      // Eight characters and the terminator fit with room to spare. The hour stays between 10 and
      // 19, so the time keeps its fixed width; 200 steps of at most 5 seconds reach no further
      // than 10:16:40.
      char hms[16];
      std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", 10 + second / 3600 % 10, second / 60 % 60,
                    second % 60);
      const std::string& who = names[pick(names.size())];
      std::string line;
      // The weights favour what changes records: three draws in ten are passives and two are
      // level-ups, against one each for the other kinds.
      switch (pick(10)) {
        case 0:
          line = login(hms);
          break;
        case 1:
          line = area(hms, "G1_1", 1);
          break;
        case 2:
          line = area(hms, pick(2) ? "G2_4" : "G1_town", static_cast<int>(pick(40)));
          break;
        case 3:
        case 4:
          // Level 2 comes up more often than the rest because it can complete the chain that makes
          // a character own. With levels from 1 to 6 and four names, drops to a lower level are
          // frequent as well.
          line = level_up(hms, who, pick(3) == 0 ? 2 : static_cast<int>(1 + pick(6)));
          break;
        case 5:
          line = message(hms, who + " has been slain.");
          break;
        case 6:
          line = message(hms, who + " has received 2 Passive Skill Points.");
          break;
        case 7:
          line = message(hms, "You have received a Flask.");
          break;
        default:
          // Only six identifiers, with two allocations to each removal on average, so the same
          // passive is often allocated again while still held, or removed when absent.
          line = passive(hms, "n" + std::to_string(pick(6)), pick(3) != 0);
          break;
      }
      // Both scans take a line without its line feed, which is why it is trimmed here and not left
      // to them.
      scan.line(trimmed(line));
      reference.line(trimmed(line));
    }
    ASSERT_EQ(to_json(scan.finish()), to_json(reference.finish())) << "round " << round;
  }
}

// Each identifier stays once, where its last allocation put it, however many there are.
TEST(ScanLog, ManyPassivesKeepTheirLastAllocationOrder) {
  std::string log = level_up("10:00:00", "Aria", 5);
  for (int i = 0; i < 3000; ++i) log += passive("10:00:01", "n" + std::to_string(i));
  for (int i = 0; i < 3000; i += 2) log += passive("10:00:02", "n" + std::to_string(i), false);
  // n0 was removed and comes back at the end. n1 is still held, in first place, and its second
  // allocation must move it to the end without leaving a duplicate behind. The expected list
  // therefore starts at n3 and closes with n0, n1.
  log += passive("10:00:03", "n0") + passive("10:00:03", "n1");
  Texts want;
  for (int i = 3; i < 3000; i += 2) want.push_back("n" + std::to_string(i));
  want.push_back("n0");
  want.push_back("n1");
  EXPECT_EQ(scan_text(log).at(0).passives, want);
}

TEST(ScanLog, EmptyLogAndMissingFile) {
  // A log without lines is a valid one with no characters. A missing file and a folder, below,
  // answer the other alternative of the variant, an error text, so callers can tell "nothing
  // found" from "could not read".
  EXPECT_TRUE(scan_text("").empty());
  TempDir dir;
  const auto a = scan_log_characters(wm::path_to_utf8(dir.path() / "nothing.txt"));
  ASSERT_TRUE(std::holds_alternative<std::string>(a));
  EXPECT_EQ(std::get<std::string>(a), wm::testing::missing_file_text());
  const auto folder = scan_log_characters(wm::path_to_utf8(dir.path()));
  ASSERT_TRUE(std::holds_alternative<std::string>(folder));
  EXPECT_EQ(std::get<std::string>(folder), wm::testing::folder_as_file_text());
}

// Comparing the dumped text, not the parsed object, is what pins the order of the keys. It also
// fixes that empty lists are written as [] and not left out, and that `klass` appears under the
// key "class".
TEST(ScanLog, RecordKeysKeepTheirOrder) {
  LogCharacter c;
  c.name = "Aria";
  c.klass = "Monk";
  c.level = 3;
  c.areas = {"G1_1"};
  EXPECT_EQ(
      to_json(c).dump(),
      R"({"name":"Aria","class":"Monk","level":3,"lastSeen":"","areas":["G1_1"],"zones":[],"rewards":[],)"
      R"("passives":[],"own":false,"named":false,"party":false})");
}

TEST(PushCapped, DropsTheOldest) {
  std::vector<int> v;
  // The values 0, 1 and 2 fill the vector to its cap; 3 then pushes out 0, and 4 pushes out 1.
  for (int i = 0; i < 5; ++i) push_capped(v, i, 3);
  EXPECT_EQ(v, (std::vector<int>{2, 3, 4}));
  std::vector<int> over{1, 2, 3, 4};
  push_capped(over, 5, 3);  // already above the cap: one out, one in
  EXPECT_EQ(over, (std::vector<int>{2, 3, 4, 5}));
}

}  // namespace
}  // namespace wm::log
