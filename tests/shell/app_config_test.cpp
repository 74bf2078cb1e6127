/*
 * Checks the program's built-in configuration, the version parser and the generated window icon.
 * The configuration tests each build a fresh AppConfig and compare it with literals, so a change
 * of identity, version or update address must be made here as well. The parser runs over a table
 * of texts, and the icon is judged by its PNG header bytes.
 */
#include "shell/app_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "case_name.h"

namespace wm::shell {
namespace {

TEST(AppConfig, CarriesTheProgramsIdentity) {
  const AppConfig c = make_app_config();
  EXPECT_EQ(c.product_name, "Wickmere");
  EXPECT_EQ(c.identifier, "com.cinderwell.wickmere");
  EXPECT_EQ(c.version_text(), "1.0.12");
  EXPECT_EQ(c.version.major, 1u);
  EXPECT_EQ(c.version.minor, 0u);
  EXPECT_EQ(c.version.patch, 12u);
  EXPECT_EQ(c.package_name, "tallowmark");
  EXPECT_EQ(c.description, "Wickmere - overlay di Cinderwell per Path of Exile 2 (derivato da Tallowmark)");
}

TEST(AppConfig, UpdaterIsTheOnlyPluginConfiguration) {
  const AppConfig c = make_app_config();
  ASSERT_EQ(c.plugins.size(), 1u);
  ASSERT_TRUE(c.plugins.contains("updater"));
  const auto endpoints = c.updater_endpoints();
  ASSERT_EQ(endpoints.size(), 1u);
  const std::string& e = endpoints[0];
  // With position 0, rfind can match only at the start, which makes this a prefix test.
  EXPECT_EQ(e.rfind("https://", 0), 0u) << e;
  const std::string path = "/wp-content/uploads/wickmere/latest";
  // Must stop the test when it fails: the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(e.size(), path.size());
  EXPECT_EQ(e.substr(e.size() - path.size()), path);  // no extension, query or placeholder after it
  EXPECT_EQ(e.find('{'), std::string::npos);
  EXPECT_EQ(c.updater_pubkey().size(), 152u);
}

struct VersionCase {
  const char* text;
  bool ok;
};
void PrintTo(const VersionCase& p, std::ostream* os) {
  *os << std::string(p.ok ? "valid " : "invalid ") + p.text;
}

class SemVerParse : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SemVerParse, AcceptsPlainTriplesOnly) {
  SemVer v;
  EXPECT_EQ(parse_semver(GetParam().text, v), GetParam().ok) << GetParam().text;
  if (GetParam().ok) {
    // An accepted text must also come back unchanged, so "1.0.12" has to fill all three parts
    // correctly.
    EXPECT_EQ(v.text(), GetParam().text);
  }
}

// The rejected texts cover a missing part, suffixes, a leading zero, an empty part, empty text and
// 99999999999, which exceeds the 32-bit maximum of 4294967295.
INSTANTIATE_TEST_SUITE_P(Cases, SemVerParse,
                         ::testing::Values(VersionCase{"1.0.12", true}, VersionCase{"0.0.0", true},
                                           VersionCase{"1.0", false}, VersionCase{"1.0.12-beta", false},
                                           VersionCase{"1.0.12+build", false}, VersionCase{"01.0.1", false},
                                           VersionCase{"1..2", false}, VersionCase{"", false},
                                           VersionCase{"1.0.99999999999", false}),
                         WM_CASE_NAME(std::string(p.ok ? "valid " : "invalid ") + p.text));

TEST(WindowIcon, IsAPngOfTheAskedSize) {
  for (uint32_t size : {16u, 32u, 64u}) {
    const auto png = make_window_icon_png(size);
    // The signature takes 8 bytes and the IHDR chunk 25, so passing this keeps the reads up to
    // index 23 in bounds.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    auto be32 = [&](size_t at) {
      return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    EXPECT_EQ(be32(16), size);  // IHDR width
    EXPECT_EQ(be32(20), size);  // IHDR height
  }
  // A size of 0 stands for the usual 32 pixels.
  const auto fallback = make_window_icon_png(0);
  // The width is big-endian in bytes 16 to 19, so 32 sits in the last of them.
  EXPECT_EQ(fallback[19], 32);
}

}  // namespace
}  // namespace wm::shell
