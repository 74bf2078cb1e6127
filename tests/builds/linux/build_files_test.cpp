// The build planner's files on a real file system: listing, odd entries, reading one file, and
// finding the planner's folder in Documents or in the game's compatibility prefix.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>

#include "builds/build_files.h"
#include "builds/linux/build_files_linux.h"
#include "builds/linux/engine_fixture.h"

namespace wm::builds {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the build-file functions against a temporary folder filled with real files, links and named
// pipes. The fixture writes files, sets their times and unwraps a listing, and each test then
// checks what is listed, read or refused. Files that could block or never end are read on a second
// thread with a bounded wait, so a hang shows up as a failure with a message. The size limits are
// tested through the constants of the code itself, at the limit and one byte past it.
class BuildFiles : public ::testing::Test {
 protected:
  void SetUp() override { root = testing::make_temp_folder("wickmere-build-files"); }
  void TearDown() override {
    // The overload with an error code keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path write(const fs::path& name, const std::string& text) {
    const auto path = root / name;
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the caller sets a time or lists the folder.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static void set_time(const fs::path& path, time_t seconds, long nanos) {
    // The two entries are the access and the modification time; both get the same value.
    const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  std::vector<BuildFileEntry> list(const fs::path& dir) {
    auto listed = list_build_files(dir.string());
    // The error text is fetched only when the expectation fails, so the get does not throw on a
    // good listing. After a failure the helper returns an empty list and the test can go on.
    EXPECT_TRUE(std::holds_alternative<std::vector<BuildFileEntry>>(listed)) << std::get<std::string>(listed);
    return std::holds_alternative<std::vector<BuildFileEntry>>(listed) ? std::get<0>(listed)
                                                                       : std::vector<BuildFileEntry>{};
  }
  fs::path root;
};

TEST_F(BuildFiles, ListsBuildFilesNewestFirstWithTheirTrimmedMembers) {
  // The escape is inside a raw string, so the JSON reader turns it into an ideographic space;
  // trimming has to come after parsing. The empty ascendancy counts as absent.
  set_time(write("a.build", R"({"author":"  Ada \u3000","ascendancy":""})"), 1'760'000'000, 0);  // 10:00
  set_time(write("b.BUILD", R"({"author":"Bram","ascendancy":"Titan"})"), 1'760'003'600, 250'000'000);
  // This file is the newest of all, so it would come first if the extension were not checked.
  set_time(write("c.json", "{}"), 1'760'007'200, 0);
  // This file and the next two are listed although they give no members: text that is not JSON, an
  // array around the object, and members that are not strings.
  set_time(write("d.Build", "not json"), 1'760'000'000, 0);
  set_time(write("e.build", R"([{"author":"x"}])"), 1'760'000'000, 0);
  set_time(write("f.build", R"({"author":7,"ascendancy":["Titan"]})"), 1'760'000'000, 0);
  // A name that is nothing but the extension is left out. So is a folder with a matching name, and
  // the listing does not descend into it.
  write(".build", "{}");
  fs::create_directories(root / "sub.build");
  write("sub.build/inner.build", "{}");

  const auto entries = list(root);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // b is newest; a, d, e, f share a time and keep the listing's order among themselves.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(names[0], "b");
  // 1'760'003'600 seconds are 1'760'003'600'000 milliseconds, and the 250'000'000 nanoseconds add
  // 250.
  EXPECT_EQ(entries[0].modified, 1'760'003'600'250u);
  EXPECT_EQ(entries[0].author, "Bram");
  EXPECT_EQ(entries[0].ascendancy, "Titan");
  EXPECT_EQ(entries[0].path, (root / "b.BUILD").string());
  // Four entries share one time, so they are recognised by name and not by position.
  for (const auto& e : entries) {
    if (e.name == "a") {
      EXPECT_EQ(e.author, "Ada");
      EXPECT_EQ(e.ascendancy, std::nullopt);
    } else if (e.name != "b") {
      EXPECT_EQ(e.author, std::nullopt) << e.name;
      EXPECT_EQ(e.ascendancy, std::nullopt) << e.name;
    }
  }
  EXPECT_EQ(to_json(entries[0]).dump(),
            R"({"name":"b","path":")" + (root / "b.BUILD").string() +
                R"(","modified":1760003600250,"author":"Bram","ascendancy":"Titan"})");
}

TEST_F(BuildFiles, OddEntriesAreListedWithoutBeingReadOrAreSkipped) {
  // Apart from its size the file is a valid object: 5'000'000 blanks are more than the 4'194'304
  // bytes of 4 MiB, so the size alone costs it its author.
  write("big.build", "{\"author\":\"Big\"," + std::string(5'000'000, ' ') + "}");
  ASSERT_EQ(::mkfifo((root / "x.build").c_str(), 0600), 0);  // would block a reader
  fs::create_symlink("/dev/zero", root / "zero.build");      // would never end
  fs::create_symlink(root / "nowhere", root / "dangling.build");
  write("old.build", R"({"author":"Old"})");
  set_time(root / "old.build", -5, 0);

  auto pending = std::async(std::launch::async, [&] { return list(root); });
  ASSERT_EQ(pending.wait_for(60s), std::future_status::ready) << "listing blocked on an odd entry";
  const auto entries = pending.get();
  // The pipe, the link to a device and the dangling link are skipped. The big file carries the
  // current time and therefore comes before the one dated before 1970.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "big");
  EXPECT_EQ(entries[0].author, std::nullopt);  // over 4 MiB: not opened
  EXPECT_EQ(entries[1].name, "old");
  EXPECT_EQ(entries[1].modified, 0u);  // before the epoch
  EXPECT_EQ(entries[1].author, "Old");
}

TEST_F(BuildFiles, MembersComeOnlyFromAWellFormedObjectWithinTheCap) {
  EXPECT_EQ(build_file_members("{\"author\":\"A\"}").author, "A");
  // One byte that is not UTF-8 spoils the whole object, and the result is empty members, not an
  // exception.
  EXPECT_EQ(build_file_members("{\"author\":\"\xFF\"}").author, std::nullopt);
  // When a key appears twice the last value wins.
  EXPECT_EQ(build_file_members("{\"author\":\"A\",\"author\":\"B\"}").author, "B");
  EXPECT_EQ(build_file_members(std::string(300, '[') + std::string(300, ']')).author, std::nullopt);
  const auto path = write("grow.build", R"({"author":"Growing"})");
  auto listed = list(root);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].author, "Growing");
  // Blanks after the object leave it valid JSON. Added to the text already there, they push the
  // file past the cap, so only the size can explain the lost author.
  std::ofstream(path, std::ios::app) << std::string(kMaxListedBuildFile, ' ');
  // The entry itself is still listed; it loses only its members.
  EXPECT_EQ(list(root)[0].author, std::nullopt);
}

TEST_F(BuildFiles, AFileThatGrewPastTheCapAfterTheListingMeasuredItGivesNothing) {
  // What the listing's own read sees, whatever size the listing measured before.
  write("at-cap.build", std::string(kMaxListedBuildFile, ' '));
  write("past-cap.build", std::string(kMaxListedBuildFile + 1, ' '));
  ASSERT_EQ(::mkfifo((root / "x.build").c_str(), 0600), 0);
  // Names are read relative to this descriptor, as files in the opened folder, and not through a
  // full path.
  const int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  // A refusal becomes an empty string here, so it fails the comparison instead of throwing.
  EXPECT_EQ(read_listed_file(dir, "at-cap.build").value_or("").size(), kMaxListedBuildFile);
  EXPECT_EQ(read_listed_file(dir, "past-cap.build"), std::nullopt);
  EXPECT_EQ(read_listed_file(dir, "x.build"), std::nullopt);  // opened without waiting, then refused
  ::close(dir);
}

TEST_F(BuildFiles, AFolderThatCannotBeListedIsTheError) {
  auto missing = list_build_files((root / "missing").string());
  ASSERT_TRUE(std::holds_alternative<std::string>(missing));
  EXPECT_EQ(std::get<std::string>(missing), "No such file or directory");
  auto file = list_build_files(write("plain", "x").string());
  EXPECT_EQ(std::get<std::string>(file), "Not a directory");
}

TEST_F(BuildFiles, ReadTextFileRefusesWhatIsNotARegularUtf8FileWithinTheCap) {
  ASSERT_EQ(::mkfifo((root / "fifo.build").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root / "zero.build");
  const auto sparse = root / "huge.build";
  { std::ofstream out(sparse); }
  // Growing the file this way leaves a hole, so a size past 64 MiB needs no data written.
  fs::resize_file(sparse, kMaxTextFile + 1);
  const auto exact = root / "exact.build";
  { std::ofstream out(exact); }
  fs::resize_file(exact, kMaxTextFile);  // zero bytes are UTF-8

  struct Case {
    fs::path path;
    std::string error;  // empty: read
  };
  // A folder has its own error text, while a pipe and a link that leads to a device are both
  // refused as not regular. The lone E9 byte starts a UTF-8 sequence that never continues.
  const Case cases[] = {
      {write("ok.build", "{\"name\":\"Già\"}\n"), ""},
      {write("latin1.build", "caf\xE9"), "the file is not UTF-8 text"},
      {root / "missing.build", "No such file or directory"},
      {root, "Is a directory"},
      {root / "fifo.build", "not a regular file"},
      {root / "zero.build", "not a regular file"},
      {sparse, "the file is larger than 64 MiB"},
      {exact, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto pending = std::async(std::launch::async, [&] { return read_text_file(c.path.string()); });
    ASSERT_EQ(pending.wait_for(60s), std::future_status::ready) << "the read blocked";
    const auto got = pending.get();
    if (c.error.empty()) {
      EXPECT_TRUE(read_ok(got)) << std::get<1>(got);
    } else {
      ASSERT_FALSE(read_ok(got));
      EXPECT_EQ(std::get<1>(got), c.error);
    }
  }
  // The text comes back byte for byte, the line break at the end included.
  EXPECT_EQ(std::get<0>(read_text_file((root / "ok.build").string())), "{\"name\":\"Già\"}\n");
}

TEST_F(BuildFiles, DetectsThePlannerFolderInDocumentsThenInEachLibrarysPrefix) {
  const auto docs = root / "Documents";
  const auto lib1 = root / "lib1";
  const auto lib2 = root / "lib2";
  const auto in_prefix = [](const fs::path& lib, const char* app, const char* game) {
    return lib / "steamapps" / "compatdata" / app / "pfx" / "drive_c" / "users" / "steamuser" / "Documents" /
           "My Games" / game / "BuildPlanner";
  };
  const std::vector<std::string> libs = {lib1.string(), lib2.string()};
  EXPECT_EQ(detect_build_folder(docs, libs, "poe2"), std::nullopt);

  // Only the second library has the folder at first, so the search must go on past a library
  // without one. Once the first library has it too, the order of the list decides.
  fs::create_directories(in_prefix(lib2, "2694490", "Path of Exile 2"));
  EXPECT_EQ(detect_build_folder(docs, libs, "poe2"), in_prefix(lib2, "2694490", "Path of Exile 2").string());
  // Without a Documents folder the search goes straight to the libraries.
  EXPECT_EQ(detect_build_folder(std::nullopt, libs, "poe2"),
            in_prefix(lib2, "2694490", "Path of Exile 2").string());
  fs::create_directories(in_prefix(lib1, "2694490", "Path of Exile 2"));
  EXPECT_EQ(detect_build_folder(docs, libs, "poe2"), in_prefix(lib1, "2694490", "Path of Exile 2").string());
  // The first game has its own app id and folder name; only exactly "poe1" means it.
  EXPECT_EQ(detect_build_folder(docs, libs, "poe1"), std::nullopt);
  fs::create_directories(in_prefix(lib2, "238960", "Path of Exile"));
  EXPECT_EQ(detect_build_folder(docs, libs, "poe1"), in_prefix(lib2, "238960", "Path of Exile").string());

  // A file where the folder should be does not count; a real folder in Documents comes first.
  write("Documents/My Games/Path of Exile 2/BuildPlanner", "a file");
  // The upper-case name is not exactly "poe1", so it means the second game. The file in Documents
  // is passed over and the search goes on to the libraries.
  EXPECT_EQ(detect_build_folder(docs, libs, "POE2"), in_prefix(lib1, "2694490", "Path of Exile 2").string());
  // The file has to go first, because a folder cannot be created where a file has the name.
  fs::remove(docs / "My Games" / "Path of Exile 2" / "BuildPlanner");
  fs::create_directories(docs / "My Games" / "Path of Exile 2" / "BuildPlanner");
  EXPECT_EQ(detect_build_folder(docs, libs, "poe2"),
            (docs / "My Games" / "Path of Exile 2" / "BuildPlanner").string());
}

}  // namespace
}  // namespace wm::builds
