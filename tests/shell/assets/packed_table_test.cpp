/*
 * Checks how requests are mapped to packed files, and that the packed bytes equal the files they
 * came from. Two sets are tested: a fixture, whose source files are read back from disk, and the
 * set embedded in the program. Tables of cases drive path normalization and resolving, where a
 * request leads to a key and the key to a response with type, body and headers. Both sets share
 * one round-trip helper that compares keys first and contents second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "shell/assets/packed_set.h"

namespace wm::shell::assets {
// Must hold exactly the files under kFixture: the round-trip test compares the two, and the
// resolver test reads its expected bodies from there.
const PackedSet& fixture_set();
}

namespace {

namespace fs = std::filesystem;
using wm::shell::assets::content_type_for;
using wm::shell::assets::embedded_set;
using wm::shell::assets::fixture_set;
using wm::shell::assets::normalize_request_path;
using wm::shell::assets::PackedAssetTable;

// The last component of WICKMERE_TEST_DATA is replaced, so "/t/data" leads to
// "/t/shell/assets/fixture". A trailing "/" in the macro would break this, since parent_path()
// would strip only the slash.
const fs::path kFixture = fs::path(WICKMERE_TEST_DATA).parent_path() / "shell" / "assets" / "fixture";

// Stream-buffer iterators keep whitespace, and binary mode prevents newline translation. A file
// that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under root by its key, as the packer names them.
std::set<std::string> keys_under(const fs::path& root) {
  std::set<std::string> keys;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // Directories get no key. generic_string() yields "/" as separator on every platform, so
    // root/data/sample.json becomes "/data/sample.json".
    if (e.is_regular_file()) keys.insert("/" + fs::relative(e.path(), root).generic_string());
  }
  return keys;
}

// Comparing the key sets catches both files missing from the table and entries with no file. The
// ASSERT inside needs a void function, and on failure it leaves only this helper, not the calling
// test.
void expect_round_trip(const PackedAssetTable& table, const fs::path& root) {
  const auto keys = keys_under(root);
  const auto paths = table.paths();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), keys);
  for (const auto& key : keys) {
    const auto bytes = table.read(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    // The leading "/" has to go, because joining an absolute path would discard root. Comparing
    // inside EXPECT_TRUE keeps whole file contents out of the failure message.
    EXPECT_TRUE(*bytes == file_bytes(root / key.substr(1))) << key << " differs from its file";
  }
}

struct Resolve {
  const char* request;
  const char* key;  // the file that answers
  const char* mime;
};

// The quotes keep an empty request visible in test output.
void PrintTo(const Resolve& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class ResolverTest : public testing::TestWithParam<Resolve> {};

// The key is checked before the response, so a wrong lookup is reported as a wrong key rather than
// as differing bytes. Both ASSERTs stop the test before later lines build on a bad result.
TEST_P(ResolverTest, ServesTheExpectedFileWithItsType) {
  const PackedAssetTable table(fixture_set());
  const Resolve& c = GetParam();
  ASSERT_EQ(table.resolve(c.request), std::optional<std::string>(c.key)) << c.request;
  const auto response = table.get(c.request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->mime, c.mime);
  EXPECT_TRUE(response->body == file_bytes(kFixture / std::string(c.key).substr(1)));
  const std::pair<std::string, std::string> origin{"Access-Control-Allow-Origin", "wickmere://localhost"};
  // The whole pair is compared, so the header's name must match in letter case as well as its
  // value.
  EXPECT_NE(std::find(response->headers.begin(), response->headers.end(), origin), response->headers.end());
}

// An unknown path, even a mistyped file name such as "/data/sampel.json", gets the page shell with
// status 200 instead of an error. The percent cases pin single decoding: "/percent%2541.txt"
// becomes "/percent%41.txt", which exists. Decoding again would give "/percentA.txt", which the
// fixture lacks, as the request after it shows by falling back to the page shell.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolverTest,
    testing::Values(
        // The page shell for the root, the widget route and anything unknown.
        Resolve{"/", "/index.html", "text/html"}, Resolve{"", "/index.html", "text/html"},
        Resolve{"/index.html", "/index.html", "text/html"},
        Resolve{"/widget?widget=campaign-hud", "/index.html", "text/html"},
        Resolve{"/widget/?widget=campaign-hud", "/index.html", "text/html"},
        Resolve{"/it/settings", "/index.html", "text/html"},
        Resolve{"/data/sampel.json", "/index.html", "text/html"},
        Resolve{"/case.txt", "/index.html", "text/html"},  // keys are case-sensitive
        Resolve{"//", "/index.html", "text/html"},
        // Exact files, with and without one trailing "/".
        Resolve{"/data/sample.json", "/data/sample.json", "application/json"},
        Resolve{"/data/sample.json/", "/data/sample.json", "application/json"},
        Resolve{"/_app/version.json", "/_app/version.json", "application/json"},
        Resolve{"/_app/immutable/entry/start.Ab12Cd.js", "/_app/immutable/entry/start.Ab12Cd.js",
                "text/javascript"},
        Resolve{"/_app/immutable/assets/0.Ef34Gh.css", "/_app/immutable/assets/0.Ef34Gh.css", "text/css"},
        Resolve{"/_app/immutable/assets/inter-latin-400-normal.Kx9.woff2",
                "/_app/immutable/assets/inter-latin-400-normal.Kx9.woff2", "application/font-woff"},
        Resolve{"/_app/immutable/assets/inter-latin-400-normal.Kx9.woff",
                "/_app/immutable/assets/inter-latin-400-normal.Kx9.woff", "application/font-woff"},
        Resolve{"/img/pietra.webp", "/img/pietra.webp", "image/webp"},
        Resolve{"/favicon.png", "/favicon.png", "image/png"},
        Resolve{"/logo.svg", "/logo.svg", "image/svg+xml"},
        Resolve{"/fonts/LICENSE.txt", "/fonts/LICENSE.txt", "text/plain"},
        Resolve{"/Case.txt", "/Case.txt", "text/plain"}, Resolve{"/empty.txt", "/empty.txt", "text/plain"},
        Resolve{"/data/sample.json?v=2#top", "/data/sample.json", "application/json"},
        // Escapes are decoded once; the keys hold literal characters.
        Resolve{"/act-decoder/poe1/1_1_2%201.jpg", "/act-decoder/poe1/1_1_2 1.jpg", "image/jpeg"},
        Resolve{"/act-decoder/poe1/1_1_2 1.jpg", "/act-decoder/poe1/1_1_2 1.jpg", "image/jpeg"},
        Resolve{"/citt%C3%A0.txt", "/città.txt", "text/plain"},
        Resolve{"/%64ata/sample.json", "/data/sample.json", "application/json"},
        Resolve{"/percent%2541.txt", "/percent%41.txt", "text/plain"},
        Resolve{"/percentA.txt", "/index.html", "text/html"},
        // The ".html" and "/index.html" tries.
        Resolve{"/about", "/about.html", "text/html"}, Resolve{"/about/", "/about.html", "text/html"},
        Resolve{"/guide", "/guide/index.html", "text/html"},
        Resolve{"/guide/", "/guide/index.html", "text/html"}),
    WM_CASE_NAME(std::string("request ") + p.request));

struct Normalize {
  const char* request;
  const char* path;
};

void PrintTo(const Normalize& c, std::ostream* os) { *os << '"' << c.request << '"'; }

class NormalizeTest : public testing::TestWithParam<Normalize> {};

// The result carries no leading "/", unlike the table's keys, and an empty path turns into
// "index.html".
TEST_P(NormalizeTest, DecodesAndTrims) {
  EXPECT_EQ(normalize_request_path(GetParam().request), GetParam().path) << GetParam().request;
}

// "/%2F" gives "/" because only slashes written literally are trimmed, not decoded ones. In
// "/%E2%82x" the two bytes begin a valid sequence that is cut short, so they form one run and x
// survives. In "/%ED%A0%80" A0 may not follow ED, as that would encode a surrogate, so each byte
// is a run of its own and three replacements result. C0 can't start any valid sequence, hence two
// for "/%C0%AF".
INSTANTIATE_TEST_SUITE_P(Paths, NormalizeTest,
                         testing::Values(Normalize{"/", "index.html"}, Normalize{"", "index.html"},
                                         Normalize{"?x=1", "index.html"}, Normalize{"/a/b/", "a/b"},
                                         Normalize{"/a//", "a/"},  // only one "/" is dropped
                                         Normalize{"a", "a"}, Normalize{"/%20", " "}, Normalize{"/%2F", "/"},
                                         Normalize{"/%zz%4", "%zz%4"},  // malformed escapes stay as written
                                         Normalize{"/%E2%82%AC", "\xE2\x82\xAC"},
                                         // Bytes that are not UTF-8 become U+FFFD, one per ill-formed run.
                                         Normalize{"/%FF", "\xEF\xBF\xBD"},
                                         Normalize{"/a%C3", "a\xEF\xBF\xBD"},
                                         Normalize{"/%E2%82x", "\xEF\xBF\xBDx"},
                                         Normalize{"/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                                         Normalize{"/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
                         WM_CASE_NAME(std::string("request ") + p.request));

// Only the last extension counts, so "/a.json.bak" is not JSON, and its letter case is ignored.
// Unknown or absent extensions get the generic binary type.
TEST(ContentType, FollowsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.js", "text/javascript"},
      {"/a.JS", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.json", "application/json"},
      {"/a.html", "text/html"},
      {"/a.svg", "image/svg+xml"},
      {"/a.webp", "image/webp"},
      {"/a.png", "image/png"},
      {"/a.jpg", "image/jpeg"},
      {"/a.woff", "application/font-woff"},
      {"/a.woff2", "application/font-woff"},
      {"/a.txt", "text/plain"},
      {"/a", "application/octet-stream"},
      {"/a.json.bak", "application/octet-stream"},
  };
  for (const auto& [key, mime] : cases) EXPECT_EQ(content_type_for(key), mime) << key;
}

// Unlike get(), read() neither adds a slash, folds case, decodes escapes nor falls back to the
// page shell; a miss is an empty optional.
TEST(PackedTable, ReadsExactKeysOnly) {
  const PackedAssetTable table(fixture_set());
  EXPECT_TRUE(table.read("/index.html").has_value());
  EXPECT_FALSE(table.read("index.html").has_value());
  EXPECT_FALSE(table.read("/INDEX.html").has_value());
  EXPECT_FALSE(table.read("/act-decoder/poe1/1_1_2%201.jpg").has_value());
  EXPECT_FALSE(table.read("").has_value());
}

TEST(PackedTable, FixtureRoundTripsByteForByte) {
  expect_round_trip(PackedAssetTable(fixture_set()), kFixture);
}

// Eight threads make 200 requests each on one const table. The trailing "/" in their request makes
// each call go through path resolving too.
TEST(PackedTable, ServesTheSameBytesToManyThreadsAtOnce) {
  const PackedAssetTable table(fixture_set());
  const auto expected = table.get("/data/sample.json")->body;
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (size_t t = 0; t < mismatches.size(); ++t) {
    // t is captured by value because the loop changes it while threads run. Each thread writes
    // only its own slot of a vector that is never resized, so the counters need no lock.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const auto r = table.get("/data/sample.json/");
        if (!r || r->body != expected) ++mismatches[t];
      }
    });
  }
  // The threads hold references to locals of this test, so they must end before it does, and
  // before the counters are read.
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// Checks only the type and a non-empty body, because the page differs between builds with and
// without the front end.
TEST(EmbeddedTable, AlwaysHasThePageShell) {
  const PackedAssetTable table(embedded_set());
  const auto response = table.get("/");
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->mime, "text/html");
  EXPECT_FALSE(response->body.empty());
}

TEST(EmbeddedTable, RoundTripsTheFrontEndByteForByte) {
#ifdef WICKMERE_WEB_BUILD_DIR
  // The directory must still hold the files that were embedded; a front end rebuilt without
  // packing it again fails here.
  expect_round_trip(PackedAssetTable(embedded_set()), WICKMERE_WEB_BUILD_DIR);
#else
  GTEST_SKIP() << "the front end was not built; the program carries the placeholder page";
#endif
}

}  // namespace
