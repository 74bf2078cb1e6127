/*
 * Checks the small parsers that take single log lines or messages apart, mostly by tables of input
 * and expected result. A row with no expected value means that the parser must refuse the text,
 * and such near misses make up much of the tables. The loops first compare whether there is a
 * result at all and only then look inside it. English and Italian wordings are both covered, and
 * the last tests cover the trimming and UTF-8 repair of raw text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "log/log_grammar.h"
#include "text/utf8.h"

namespace wm::log {
namespace {

struct LevelUpCase {
  const char* message;
  std::optional<std::string> name;  // none: not a level-up
  std::string klass;
  // Not compared when name is none; those rows just hold 0.
  uint32_t level;
};

TEST(ParseLevelUp, Table) {
  // The words between class and level are free, which is how the Italian row passes, but they must
  // be there and hold no digit. The level is plain digits that fit 32 bits: 007 gives 7,
  // 4294967295 is the last one taken and 4294967296 is refused.
  const LevelUpCase cases[] = {
      {"Aria (Monk) is now level 12", "Aria", "Monk", 12},
      {"Aria (Monaco) è ora al livello 12", "Aria", "Monaco", 12},
      {"Aria (Monk) is now level 4294967295", "Aria", "Monk", 4294967295u},
      {"Aria (Monk) is now level 007", "Aria", "Monk", 7},
      {"Aria (Gemling Legionnaire) is now level 9", "Aria", "Gemling Legionnaire", 9},
      {"Aria (Monk) is now level  12 ", std::nullopt, "", 0},         // trailing blank: the level is empty
      {"Ari a (Monk) is now level 12", std::nullopt, "", 0},          // blank in the name
      {" (Monk) is now level 12", std::nullopt, "", 0},               // empty name
      {"Aria () is now level 12", std::nullopt, "", 0},               // empty class
      {"Aria (Mo(nk) is now level 12", std::nullopt, "", 0},          // "(" in the class
      {"Aria (Monk) is now level2 12", std::nullopt, "", 0},          // digit in the words
      {"Aria (Monk) 12", std::nullopt, "", 0},                        // no words
      {"Aria (Monk)  12", std::nullopt, "", 0},                       // words only blanks
      {"Aria (Monk) is now level 12345678901", std::nullopt, "", 0},  // eleven digits
      {"Aria (Monk) is now level 4294967296", std::nullopt, "", 0},   // just past 32 bits
      {"Aria (Monk) is now level +12", std::nullopt, "", 0},
      {"Aria (Monk) is now level twelve", std::nullopt, "", 0},
      {"Aria (Monk)is now level 12", std::nullopt, "", 0},
      {"Aria Monk) is now level 12", std::nullopt, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto up = parse_level_up(c.message);
    // A mismatch must end the test here: reading *c.name below is only valid when the row has a
    // name.
    ASSERT_EQ(up.has_value(), c.name.has_value());
    if (!up) continue;
    EXPECT_EQ(up->name, *c.name);
    EXPECT_EQ(up->klass, c.klass);
    EXPECT_EQ(up->level, c.level);
  }
}

TEST(DeathName, Table) {
  // The name is one word and the phrase must close the message, full stop included, so both a
  // missing stop and text after it give none.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Aria has been slain.", "Aria"},           {"Aria ha perso la vita.", "Aria"},
      {"Big Aria has been slain.", std::nullopt}, {" has been slain.", std::nullopt},
      {"Aria has been slain", std::nullopt},      {"Aria has been slain. Again", std::nullopt},
  };
  for (const auto& [message, name] : cases) {
    SCOPED_TRACE(message);
    const auto got = death_name(message);
    ASSERT_EQ(got.has_value(), name.has_value());
    if (got) {
      EXPECT_EQ(*got, *name);
    }
  }
}

TEST(ClassifyReward, Table) {
  // The "You" rows must be settled before names are looked for, or "You gained" would give a
  // recipient called You. For a name, everything before the marker counts: in "Cid gained what Big
  // Bram has received" the text before "has received" has blanks and is dropped, while the text
  // before "gained" is just "Cid".
  const std::tuple<const char*, RewardKind, std::string> cases[] = {
      {"You have received 2 Passive Skill Points.", RewardKind::Own, ""},
      {"You gained 10% increased Spirit.", RewardKind::Own, ""},
      {"Hai ricevuto 2 punti abilità passiva.", RewardKind::Own, ""},
      {"Hai ottenuto 10% di Spirito aumentato.", RewardKind::Own, ""},
      {"Bram has received 2 Passive Skill Points.", RewardKind::Named, "Bram"},
      {"Bram gained 10% increased Spirit.", RewardKind::Named, "Bram"},
      {"Bram ha ricevuto 2 punti abilità passiva.", RewardKind::Named, "Bram"},
      {"Bram ha ottenuto qualcosa.", RewardKind::Named, "Bram"},
      // The first marker has a blank before it, so the next marker decides.
      {"Big Bram has received it and Cid gained nothing", RewardKind::None, ""},
      {"Cid gained what Big Bram has received", RewardKind::Named, "Cid"},
      {"Nobody here", RewardKind::None, ""},
      {" gained nothing", RewardKind::None, ""},
  };
  for (const auto& [message, kind, recipient] : cases) {
    SCOPED_TRACE(message);
    const auto r = classify_reward(message);
    EXPECT_EQ(r.kind, kind);
    // The recipient means something only for Named, so it is left unchecked for the other kinds.
    if (kind == RewardKind::Named) {
      EXPECT_EQ(r.recipient, recipient);
    }
  }
}

TEST(SystemMessage, OnlyWhenTheFirstClosingBracketIsFollowedByColon) {
  // The "-" stands for no result, so a refusal shows up as a plain mismatch.
  EXPECT_EQ(system_message("2025/01/05 18:00:00 1 a [INFO Client 1] : Aria has been slain.").value_or("-"),
            "Aria has been slain.");
  EXPECT_EQ(system_message("2025/01/05 18:00:00 1 a [DEBUG Client 1] : x").value_or("-"), "x");
  // Here the first "]" is followed by "#Bram:", so the " : " further on does not turn the quoted
  // death into a system message.
  EXPECT_FALSE(system_message("2025/01/05 18:00:00 1 a [INFO Client 1] #Bram: : Aria has been slain."));
  // The second "]" is followed by a colon, but only the first one decides.
  EXPECT_FALSE(system_message("2025/01/05 18:00:00 1 a [INFO Client 1] [SCENE] : x"));
  EXPECT_FALSE(system_message("no brackets : here"));
}

TEST(ParsePassiveChange, Table) {
  struct Case {
    const char* line;
    // True for allocated, false for unallocated, none when the line is no passive change.
    std::optional<bool> allocated;
    std::string id;
  };
  // The id runs to the comma or, without one, to the end of the line, and is then trimmed. Nothing
  // left after trimming means no change, and the words must match in letter case.
  const Case cases[] = {
      {"x Successfully allocated passive skill id: attack_speed1, name: Quick", true, "attack_speed1"},
      {"x Successfully unallocated passive skill id: attack_speed1, name: Quick", false, "attack_speed1"},
      {"x Successfully allocated passive skill id:  spaced_id  ", true, "spaced_id"},
      {"x Successfully allocated passive skill id: no_comma", true, "no_comma"},
      {"x Successfully allocated passive skill id: , name: Empty", std::nullopt, ""},
      {"x Successfully allocated passive skill id:", std::nullopt, ""},
      {"x successfully allocated passive skill id: lower_case", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = parse_passive_change(c.line);
    ASSERT_EQ(got.has_value(), c.allocated.has_value());
    if (!got) continue;
    EXPECT_EQ(got->allocated, *c.allocated);
    EXPECT_EQ(got->id, c.id);
  }
}

TEST(AreaGeneration, IdentifierAndLevel) {
  struct Case {
    const char* line;
    std::optional<std::string> id;
    std::optional<uint32_t> level;
  };
  // Identifier and level are read apart, so one can fail alone: 99999999999 does not fit 32 bits
  // but "G2_3" is still found, and an unclosed quote loses the identifier but keeps level 5. A
  // plus sign is allowed here, unlike in a level-up.
  const Case cases[] = {
      {R"(t [DEBUG Client 1] Generating level 1 area "G1_1" with seed 7)", "G1_1", 1},
      {R"(t Generating level +15 area "G2_3" with seed 7)", "G2_3", 15},
      {R"(t Generating level 99999999999 area "G2_3" with seed 7)", "G2_3", std::nullopt},
      {R"(t Generating level x area "G2_3")", "G2_3", std::nullopt},
      {R"(t Generating level 5 area "G2_3)", std::nullopt, 5},
      {R"(t Generating level 5 zone "G2_3")", std::nullopt, 5},
      {R"(t area "G2_3" Generating level 5)", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto id = parse_area_generation(c.line);
    ASSERT_EQ(id.has_value(), c.id.has_value());
    if (id) {
      EXPECT_EQ(*id, *c.id);
    }
    // Checked for rows without an identifier too, as the level does not depend on it.
    EXPECT_EQ(area_level(c.line), c.level);
  }
}

TEST(ScanTowns, Table) {
  // The page's rule: the later difficulties' and the endgame's towns too, in any letter case.
  for (auto id : {"G1_town", "G6_town", "C_G1_town", "C_G2_town", "G_Endgame_Town", "P1_Town", "g1_town",
                  "Hideout", "HideoutFelled", "hideoutCanal"})
    EXPECT_TRUE(is_scan_town(id)) << id;
  // A town is known by its ending "_town" and a hideout by its beginning, so "G1_town2" and
  // "MyHideout" both fail.
  for (auto id : {"G1_1", "MyHideout", "G1_town2", "_tow", "town"}) EXPECT_FALSE(is_scan_town(id)) << id;
}

TEST(LineTimestamp, FirstNineteenBytesOnACharacterBoundary) {
  EXPECT_EQ(line_timestamp("2025/01/05 18:00:00 rest"), "2025/01/05 18:00:00");
  EXPECT_EQ(line_timestamp("2025/01/05 18:00:00"), "2025/01/05 18:00:00");
  EXPECT_EQ(line_timestamp("2025/01/05 18:00:0"), "");
  // The bytes are not checked to be a date; a caller gets whatever the first nineteen hold.
  EXPECT_EQ(line_timestamp("not a timestamp at all"), "not a timestamp at ");
  EXPECT_EQ(line_timestamp("2025/01/05 18:00:0\xC3\xA9 split"), "");  // byte 19 is inside "é"
}

TEST(Trim, UnicodeWhiteSpace) {
  EXPECT_EQ(trim(" \t id \r\n"), "id");
  // A no-break space (U+00A0) in front and an ideographic space (U+3000) behind; the next line is
  // a lone em space (U+2003). Trimming only ASCII blanks would leave them in place.
  EXPECT_EQ(trim("\xC2\xA0id\xE3\x80\x80"), "id");
  EXPECT_EQ(trim("\xE2\x80\x83"), "");
  EXPECT_EQ(trim("i d"), "i d");
}

TEST(Utf8Lossy, ReplacesEachBrokenSequence) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xFFb"
  // would be read as one escape.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},                                                     // truncated three-byte sequence: one U+FFFD
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(text::utf8_lossy(in), want);
    // Text is valid exactly when the repair leaves it unchanged, so the one table serves both
    // functions.
    EXPECT_EQ(text::is_valid_utf8(in), in == want);
  }
}

}  // namespace
}  // namespace wm::log
