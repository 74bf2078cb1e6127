/*
 * Checks the steps that decide whether an update may be taken: comparing versions, validating
 * times, parsing the feed and verifying the signature. Most tests run a table of cases through one
 * function. The signature tests generate their own key pairs; to get a bad signature they take the
 * pieces of a valid one, spoil a single piece and join them again. Feed errors are compared as
 * whole texts, signature errors by a fragment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/app_config.h"
#include "signer.h"
#include "test_env.h"
#include "updater/semver.h"
#include "updater/update_feed.h"
#include "updater/update_signature.h"

namespace {

using namespace wm::shell;

TEST(SemanticVersion, ReadsVersionsWithAnOptionalLeadingV) {
  for (const char* ok :
       {"1.0.12", "v1.0.13", "0.0.0", "1.0.0-rc.1", "1.0.0-alpha-2.x+build.5", "1.0.0+20250101"})
    EXPECT_TRUE(parse_semantic_version(ok)) << ok;
  // Numeric parts may not have leading zeros, also in a pre-release ("01"), and no identifier may
  // be empty. The last entry does not fit in 64 bits and must be refused, not wrapped.
  for (const char* bad :
       {"", "v", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+", "V1.0.0",
        "vv1.0.0", " 1.0.0", "1.0.0 ", "1.0.x", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* order[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                         "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                         "1.0.11",       "1.0.12-rc.1",   "1.0.12",           "v1.0.13",
                         "1.1.0",        "2.0.0"};
  // Comparing neighbours is enough to pin the list. "beta.2" before "beta.11" shows that numeric
  // identifiers compare as numbers, since as text "11" would come first.
  for (size_t i = 0; i + 1 < std::size(order); ++i) {
    auto a = parse_semantic_version(order[i]), b = parse_semantic_version(order[i + 1]);
    ASSERT_TRUE(a && b) << order[i];
    EXPECT_LT(*a, *b) << order[i] << " < " << order[i + 1];
    EXPECT_GT(*b, *a);
  }
  // Neither the leading v nor the build part after the plus sign counts in a comparison.
  EXPECT_EQ(*parse_semantic_version("v1.0.12+abc"), *parse_semantic_version("1.0.12"));
}

TEST(Rfc3339, AcceptsTimesAndRefusesTheRest) {
  // Lower-case separators, a leap second, a fraction and a negative offset are all valid. 29
  // February passes here because 2024 is a leap year; the same day in 2025 is refused below.
  for (const char* ok : {"2025-03-01T10:20:30Z", "2025-03-01t10:20:30z", "2024-02-29T23:59:60.123+02:00",
                         "2025-12-31T00:00:00-11:30"})
    EXPECT_TRUE(is_rfc3339(ok)) << ok;
  for (const char* bad :
       {"", "2025-03-01", "2025-03-01 10:20:30Z", "2025-03-01T10:20:30", "2025-02-29T00:00:00Z",
        "2025-13-01T00:00:00Z", "2025-04-31T00:00:00Z", "2025-03-01T24:00:00Z", "2025-03-01T10:20:30.Z",
        "2025-03-01T10:20:30+0200", "2025-03-01T10:20:30+02:00x", "yesterday"})
    EXPECT_FALSE(is_rfc3339(bad)) << bad;
}

TEST(Feed, ReadsTheTopLevelFormAndThePlatformsForm) {
  FeedParse top = parse_feed(R"({"version":"v1.2.3","notes":"n","pub_date":"2025-03-01T10:20:30Z",
                                 "url":"https://h/f","signature":"c2ln"})",
                             "linux-x86_64");
  ASSERT_TRUE(top.release) << top.error;
  EXPECT_EQ(top.release->version_text, "1.2.3");
  EXPECT_EQ(top.release->notes, "n");
  EXPECT_EQ(top.release->url, "https://h/f");
  FeedParse platforms = parse_feed(R"({"version":"1.2.3","platforms":{
      "windows-x86_64":{"url":"https://h/w","signature":"w"},"linux-x86_64":{"url":"https://h/l","signature":"l"}}})",
                                   "linux-x86_64");
  ASSERT_TRUE(platforms.release) << platforms.error;
  EXPECT_EQ(platforms.release->url, "https://h/l");
  EXPECT_EQ(platforms.release->pub_date, std::nullopt);
}

TEST(Feed, RefusesWhatIsMissingOrUnreadable) {
  // The body with 50,000 nested brackets has all the required fields, so only the depth limit can
  // refuse it, and it must do so with an ordinary error.
  struct Case {
    std::string body;
    const char* error;
  } cases[] = {
      {"<html>oops</html>",
       "the update feed is not JSON: [json.exception.parse_error.101] parse error at line 1, column 1: "
       "syntax "
       "error while parsing value - invalid literal; last read: '<'"},
      {R"({"version":"1.2.3","url":"https://h/f","signature":"s","extra":)" + std::string(50'000, '[') +
           std::string(50'000, ']') + "}",
       "the update feed is not JSON: nested deeper than 256 levels"},
      {"[1]", "the update feed is not a JSON object"},
      {R"({"url":"https://h/f","signature":"s"})", "the update feed has no `version`"},
      {R"({"version":12,"url":"https://h/f","signature":"s"})", "the update feed's `version` is not a text"},
      {R"({"version":"1.2","url":"https://h/f","signature":"s"})",
       "the update feed's version \"1.2\" is not a semantic version"},
      {R"({"version":"1.2.3","signature":"s"})", "the update feed has no `url`"},
      {R"({"version":"1.2.3","url":"https://h/f"})", "the update feed has no `signature`"},
      {R"({"version":"1.2.3","pub_date":"last tuesday","url":"https://h/f","signature":"s"})",
       "the update feed's `pub_date` \"last tuesday\" is not an RFC 3339 time"},
      {R"({"version":"1.2.3","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"w"}}})",
       "the update feed has no entry for linux-x86_64"},
      {R"({"version":"1.2.3","url":"http://h/f","signature":"s"})",
       "the update's address is not https: http://h/f"},
  };
  for (const auto& c : cases) {
    // The platform is fixed rather than taken from the host, so the expected messages are the same
    // on every system.
    FeedParse p = parse_feed(c.body, "linux-x86_64");
    EXPECT_FALSE(p.release) << c.body;
    EXPECT_EQ(p.error, c.error) << c.body;
  }
}

TEST(Signature, AcceptsOnlyTheExactFileSignedByTheTrustedKey) {
  wm::testing::TestKey key, other;
  const std::string file = "the new program\x01\x02\x03";
  const auto release = wm::testing::test_release();
  EXPECT_EQ(verify_update_signature(file, key.sign(file), key.setting(), release), std::nullopt);

  std::string flipped = file;
  // Turns the space at index 3 into '!', keeping the length, so only the content differs from what
  // was signed.
  flipped[3] ^= 0x01;
  auto wrong_id = key.parts(file);
  // The signature bytes are still the trusted key's own and only the id before them differs, so
  // this case fails unless the id itself is compared.
  wrong_id.signature_line = wm::testing::to_base64(other.record("Ed") + key.raw_sign(file));
  auto other_tag = key.parts(file);
  other_tag.tag = "ED";
  // join() writes signature_line and does not look at tag, so the line has to be rebuilt for the
  // new tag to reach the text.
  other_tag.signature_line = wm::testing::to_base64(key.record("ED") + key.raw_sign(file));
  // The copy keeps the other secret key. With the trusted id it gets past the id comparison, and
  // only the signature check can refuse it.
  wm::testing::TestKey same_id_other_key = other;
  same_id_other_key.id = key.id;  // another secret key under the trusted key's id
  auto no_untrusted = key.parts(file);
  no_untrusted.untrusted = "a comment";

  // For the changed trusted comment, join() swaps the text but keeps the global line signed over
  // the old one, so that second signature no longer matches.
  struct Case {
    const char* name;
    std::string data, signature;
    const char* error;
  } cases[] = {
      {"one flipped byte of the file", flipped, key.sign(file), "does not match the downloaded file"},
      {"wrong key id", file, wm::testing::TestKey::join(wrong_id), "signed with another key"},
      {"wrong key", file, same_id_other_key.sign(file), "does not match the downloaded file"},
      {"bad base64", file, "not*base64", "is not base64"},
      {"base64 padding missing", file, key.sign(file).substr(0, key.sign(file).size() - 1), "is not base64"},
      {"changed trusted comment", file,
       wm::testing::TestKey::join(key.parts(file), "timestamp:1\tfile:other"),
       "trusted comment does not match"},
      {"another algorithm tag", file, wm::testing::TestKey::join(other_tag), "algorithm"},
      {"not a signature text", file, wm::testing::to_base64("hello\nworld\n"), "not a signature text"},
      {"no untrusted comment line", file, wm::testing::TestKey::join(no_untrusted), "not a signature text"},
  };
  for (const auto& c : cases) {
    auto e = verify_update_signature(c.data, c.signature, key.setting(), release);
    ASSERT_TRUE(e) << c.name;
    EXPECT_NE(e->find(c.error), std::string::npos) << c.name << ": " << *e;
  }
}

// A signature holds only for the release its trusted comment names: a file the key signed once
// cannot be served as another version or for another platform.
TEST(Signature, HoldsOnlyForTheReleaseItsTrustedCommentNames) {
  wm::testing::TestKey key;
  const std::string file = "the program";
  const std::string platform = wm::shell::update_platform_key();
  struct Case {
    const char* name;
    std::string trusted;
    const char* error;  // none: accepted
  } cases[] = {
      {"the release signing's form", "version:1.0.13 platform:" + platform, nullptr},
      {"with a time stamp and a tab", "timestamp:1\tversion:1.0.13\tplatform:" + platform, nullptr},
      {"a leading v", "version:v1.0.13 platform:" + platform, nullptr},
      {"an older version", "version:1.0.11 platform:" + platform, "is for version 1.0.11, not 1.0.13"},
      {"a longer version", "version:1.0.13.1 platform:" + platform, "is for version 1.0.13.1, not 1.0.13"},
      {"another platform", "version:1.0.13 platform:linux-riscv64",
       "is for the platform linux-riscv64, not "},
      {"no version", "timestamp:1767139200\tfile:wickmere", "names no release version"},
      {"no platform", "version:1.0.13", "names no platform"},
      {"the fields only as parts of words", "myversion:1.0.13 xplatform:" + platform,
       "names no release version"},
  };
  for (const auto& c : cases) {
    // Each comment is signed as part of its own signature, so the cryptographic checks pass and
    // only what the comment says can cause a refusal.
    auto e =
        verify_update_signature(file, key.sign(file, c.trusted), key.setting(), wm::testing::test_release());
    // An accepted case must leave the loop here, because the checks below dereference the error
    // and search for c.error, which is null.
    if (!c.error) {
      EXPECT_EQ(e, std::nullopt) << c.name;
      continue;
    }
    ASSERT_TRUE(e) << c.name;
    EXPECT_NE(e->find(c.error), std::string::npos) << c.name << ": " << *e;
  }
}

TEST(Signature, TheBuiltInKeySettingIsAKeyOfTheRightForm) {
  // The fresh key has a random eight-byte id, so in practice it cannot equal the built-in one.
  wm::testing::TestKey key;
  // The default setting names a key whose secret half nobody here holds: a signature by any
  // other key must fail on the key id, not on the form of the setting.
  auto e = verify_update_signature("x", key.sign("x"), make_app_config().updater_pubkey(),
                                   wm::testing::test_release());
  ASSERT_TRUE(e);
  EXPECT_NE(e->find("signed with another key"), std::string::npos) << *e;
}

}  // namespace
