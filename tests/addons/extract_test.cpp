// Unpacking packages: the enclosed-name rule on a corpus of hostile names, foreign methods,
// lying sizes and bombs. The oracle: nothing is written outside the folder and no link inside.
#include "addons/extract.h"

#include <zip.h>

#include <gtest/gtest.h>

#include "test_env.h"
#include "zip_builder.h"

// The corpus lists entries by their first fields; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using wm::addons::extract_zip;
using wm::testing::build_zip;
using wm::testing::RawZipEntry;
using wm::testing::read_file;

// Unpacks archives built in memory with extract_zip and compares the disk with an exact list of
// paths. The target is sandbox/dest, one level down, so that a name such as ../e would land in
// sandbox, where written() looks too. libzip_archive makes an ordinary package, while build_zip
// sets names, flags, methods and sizes by hand. extract_zip answers nullopt on success and the
// error text otherwise, and a skipped entry counts as success. Loops over cases empty and recreate
// dest first, since written() lists whatever is still there.
class Extract : public ::testing::Test {
 protected:
  fs::path dest() const { return env.root() / "sandbox" / "dest"; }
  void SetUp() override { fs::create_directories(dest()); }
  // Everything under the sandbox, relative to dest (an entry outside shows as "../...").
  std::vector<std::string> written() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(env.root() / "sandbox")) {
      // The iterator does not follow links to folders, so a planted link is seen as an entry
      // itself. The check is not fatal, so the listing still completes.
      EXPECT_FALSE(e.is_symlink()) << e.path();
      if (e.path() == dest()) continue;
      out.push_back(fs::relative(e.path(), dest()).generic_string() + (e.is_directory() ? "/" : ""));
    }
    // Directory order is unspecified; sorting lets tests compare with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }
  wm::testing::TempEnv env;
};

// With libzip's own writer: the package shape, folders made on the way.
std::string libzip_archive(const std::vector<std::pair<std::string, std::string>>& files) {
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, nullptr);
  // zip_close gives up the archive's reference to the source. This extra one keeps the buffer
  // alive for reading back, and zip_source_free drops it at the end.
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, nullptr);
  for (const auto& [name, data] : files) {
    auto* copy = new std::string(data);
    zip_source_t* s = zip_source_buffer(z, copy->data(), copy->size(), 0);
    // A trailing slash asks for a folder entry. The slash is cut because zip_dir_add puts its own
    // on.
    if (name.ends_with('/'))
      zip_dir_add(z, name.substr(0, name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
    else
      zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
  }
  // Entries are written into src only here, so the size can't be taken earlier.
  zip_close(z);
  zip_source_open(src);
  // The position at the end is the archive's length; the second seek goes back to read from the
  // start.
  zip_source_seek(src, 0, SEEK_END);
  const auto size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  std::string out(static_cast<size_t>(size), '\0');
  zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

TEST_F(Extract, APackageLandsWithItsFolders) {
  const std::string zip = libzip_archive(
      {{"plugin.manifest.json", "{}"}, {"README.md", "# r"}, {"dist/panel.js", "x"}, {"empty/", ""}});
  EXPECT_EQ(extract_zip(zip, dest()), std::nullopt);
  // dist/ has no entry of its own and is made for panel.js, while empty/ exists only because the
  // archive names it.
  EXPECT_EQ(written(), (std::vector<std::string>{"README.md", "dist/", "dist/panel.js", "empty/",
                                                 "plugin.manifest.json"}));
  EXPECT_EQ(read_file(dest() / "dist/panel.js"), "x");
  // A name ending in a backslash is a folder too.
  fs::remove_all(dest());
  fs::create_directories(dest());
  EXPECT_EQ(extract_zip(build_zip({{"win\\", ""}, {"win\\sub\\", ""}}), dest()), std::nullopt);
  EXPECT_EQ(written(), (std::vector<std::string>{"win/", "win/sub/"}));
}

TEST_F(Extract, HostileNamesAreSkipped) {
  // Names are judged after their dot parts are resolved: a/../c.txt lands as c.txt without making
  // a folder a, but a/../../b climbs past the root and is skipped. Byte 0x82 without the UTF-8
  // flag is read as code page 437, giving é. com10.txt is allowed because device names end in a
  // single digit.
  struct Case {
    std::string name;
    uint16_t flags;
    const char* lands;  // relative path written, or nullptr when skipped
  } cases[] = {
      {"../e", 0, nullptr},
      {"..\\e", 0, nullptr},
      {"/a", 0, nullptr},
      {"\\a", 0, nullptr},
      {"C:\\x", 0, nullptr},
      {"c:x", 0, nullptr},
      {"\\\\s\\h\\x", 0, nullptr},
      {"\\\\?\\C:\\x", 0, nullptr},
      {"a/../../b", 0, nullptr},
      {"a\\..\\..\\b", 0, nullptr},
      {"a/./../b", 0, "b"},
      {"./", 0, nullptr},
      {"", 0, nullptr},
      {std::string("n\0ul", 4), 0, nullptr},
      {"\x82.txt", 0, "é.txt"},
      {"a/../c.txt", 0, "c.txt"},
      {"sub\\f.txt", 0, "sub/f.txt"},
      {"f.txt:stream", 0, nullptr},
      {"CON", 0, nullptr},
      {"lpt1.log", 0, nullptr},
      {"x/aux.txt", 0, nullptr},
      {"dot./y", 0, nullptr},
      {"blank /y", 0, nullptr},
      {"com10.txt", 0, "com10.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dest());
    fs::create_directories(dest());
    EXPECT_EQ(extract_zip(build_zip({{c.name, "data", 0, c.flags}}), dest()), std::nullopt);
    // For sub/f.txt this expects sub/ and sub/f.txt. Only the first slash is looked at, so a case
    // may land at most one folder deep.
    std::vector<std::string> expect;
    if (c.lands) {
      std::string path = c.lands;
      if (auto slash = path.find('/'); slash != std::string::npos)
        expect.push_back(path.substr(0, slash) + "/");
      expect.push_back(path);
    }
    EXPECT_EQ(written(), expect);
  }
}

TEST_F(Extract, TheUnicodePathFieldMeetsTheSameRules) {
  using wm::testing::unicode_path_field;
  // The field carries a checksum of the raw name it was made for. raw1 takes the field's name;
  // raw2 to raw4 are skipped for a null byte, bad UTF-8 and a climb, with no return to their
  // harmless raw names. The field of raw5 was made for another name, so it is ignored and the raw
  // name counts.
  EXPECT_EQ(
      extract_zip(build_zip({{"raw1.txt", "1", 0, 0, unicode_path_field("raw1.txt", "ü.txt")},
                             {"raw2.txt", "2", 0, 0, unicode_path_field("raw2.txt", std::string("u\0x", 3))},
                             {"raw3.txt", "3", 0, 0, unicode_path_field("raw3.txt", "\xff")},
                             {"raw4.txt", "4", 0, 0, unicode_path_field("raw4.txt", "../up.txt")},
                             {"raw5.txt", "5", 0, 0, unicode_path_field("other", "stale.txt")}}),
                  dest()),
      std::nullopt);
  EXPECT_EQ(written(), (std::vector<std::string>{"raw5.txt", "ü.txt"}));
}

TEST_F(Extract, LinksAreFilesAndRepeatsOverwrite) {
  // Unix mode bits sit in the upper half of the external attributes: 0120000 marks a symbolic
  // link, 0777 its permissions.
  const uint32_t link = 0120777u << 16;
  EXPECT_EQ(extract_zip(build_zip({{"r.txt", "one"}, {"r.txt", "two"}}), dest()), std::nullopt);
  EXPECT_EQ(read_file(dest() / "r.txt"), "two");
  auto failed = extract_zip(
      build_zip({{"l", "/etc", 0, 0, "", std::nullopt, std::nullopt, link}, {"l/x", "x"}}), dest());
  // The system's own text for a file in the way of a folder.
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->empty());
  // The link's target became the plain text of a file, so l/x had no folder to go into and could
  // not reach /etc.
  EXPECT_EQ(read_file(dest() / "l"), "/etc");
  EXPECT_EQ(written(), (std::vector<std::string>{"l", "r.txt"}));
}

TEST_F(Extract, ErrorsAndLimits) {
  const std::string zeros(8 * 1024 * 1024, '\0');
  // All entries share the name f, so it is the entries that are counted, not the files they would
  // leave.
  std::vector<RawZipEntry> many(10001, RawZipEntry{"f", "x"});
  std::vector<RawZipEntry> bomb{{"b0", zeros, 8}};
  // Entries b1 to b29 bring no data of their own; only b0 holds the 8 MiB of zeros, deflated to
  // very little. The archive is small, yet must count as too large.
  for (size_t i = 1; i < 30; ++i) bomb.push_back({"b" + std::to_string(i), "", 8, 0, "", std::nullopt, 0});
  struct Case {
    const char* name;
    std::string archive;
    const char* error;
  } cases[] = {
      {"not a zip", "plainly not an archive, but long enough to look", "Not a zip archive"},
      {"bzip2", build_zip({{"ok.txt", "1"}, {"b.txt", "x", 12}}), "Compression method not supported"},
      // libzip refuses the whole archive when a name flagged as UTF-8 is not.
      {"flagged bad UTF-8", build_zip({{"\xff.txt", "x", 0, 0x0800}}), "Zip archive inconsistent"},
      {"encrypted", build_zip({{"e.txt", "x", 0, 0x0001}}), "No password provided"},
      {"too many entries", build_zip(many), "Package has too many entries"},
      {"overlap bomb", build_zip(bomb), "Package unpacks too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dest());
    fs::create_directories(dest());
    // An unexpected success shows up as readable text in the failure message.
    EXPECT_EQ(extract_zip(c.archive, dest()).value_or("<success>"), c.error);
  }
  // A recorded size of 10 does not hide what the entry inflates to.
  fs::remove_all(dest());
  fs::create_directories(dest());
  const std::string lie = build_zip({{"lie.txt", std::string(100000, 'a'), 8, 0, "", 10}});
  // The recorded 10 bytes fit under the limit of 50000 and the real 100000 do not, so only
  // counting the inflated bytes can refuse this.
  EXPECT_EQ(extract_zip(lie, dest(), {.max_entries = 10, .max_unpacked = 50000}),
            "Package unpacks too large");
  // Under the default limits the same archive unpacks whole, not cut off at the recorded size.
  EXPECT_EQ(extract_zip(lie, dest()), std::nullopt);
  EXPECT_EQ(fs::file_size(dest() / "lie.txt"), 100000u);
  // Entries before the failing one stay; nothing after it is written.
  fs::remove_all(dest());
  fs::create_directories(dest());
  EXPECT_TRUE(extract_zip(build_zip({{"1", "1"}, {"2", "2"}, {"3", "3", 14}, {"4", "4"}}), dest()));
  EXPECT_EQ(written(), (std::vector<std::string>{"1", "2"}));
  // An archive with no entries is a success, not a broken file.
  EXPECT_EQ(extract_zip(build_zip({}), dest()), std::nullopt);
}

}  // namespace
