// The build planner's files on Windows: a folder and file names that no ANSI code page holds,
// the listing's rules, what reading one file refuses, and the planner's folder in Documents.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "builds/build_files.h"
#include "core/paths.h"
#include "core/windows/wide.h"

namespace wm::builds {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The process id in the folder name keeps test processes running side by side apart. SetUp clears
// the folder first, in case an earlier process with the same id left one behind.
class BuildFilesWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / (L"Документы-builds-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(root, ec);
  }
  fs::path write(const std::wstring& name, const std::string& text) {
    const auto path = root / name;
    // Binary mode keeps "\n" from becoming "\r\n", so the bytes on disk are those given. The
    // temporary stream closes at the end of the statement, before a caller sets the time or size.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Seconds since the Unix epoch (negative: before it) as the file's last write.
  static void set_time(const fs::path& path, int64_t seconds) {
    // FILETIME counts ticks of 100 ns from 1601, ten million to the second, and the constant is
    // the distance from there to 1970. For -5 seconds this gives 116,444,735,950,000,000.
    const int64_t ticks = seconds * 10'000'000 + 116'444'736'000'000'000;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    // An ASSERT returns from this helper only; the calling test goes on with the failure recorded.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The two null pointers leave the creation and last access times as they are.
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
  }
  std::string text(const fs::path& path) { return path_to_utf8(path); }
  fs::path root;
};

TEST_F(BuildFilesWindows, ListsBuildFilesNewestFirstUnderNamesOutsideTheAnsiCodePage) {
  // The author is expected back trimmed, as "Ada", and the empty ascendancy as no value at all.
  set_time(write(L"a.build", R"({"author":"  Ada ","ascendancy":""})"), 1'760'000'000);     // 10:00
  set_time(write(L"b.BUILD", R"({"author":"Bram","ascendancy":"Titan"})"), 1'760'003'600);  // 11:00
  // This file has the latest of the times set here, so it would come near the top if its extension
  // were accepted.
  set_time(write(L"c.json", "{}"), 1'760'007'200);
  // The time falls between those of a.build and b.BUILD, so neither the order of creation nor that
  // of names gives the expected list. The mixed-case extension must match too.
  set_time(write(L"Ангел.Build", R"({"author":"Иван","ascendancy":"Chronomancer"})"), 1'760'001'800);
  set_time(write(L"勇者\U0001F525.build", "not json"), 1'759'000'000);
  set_time(write(L"array.build", R"([{"author":"x"}])"), 1'758'000'000);
  // Valid JSON with an author, but its 5,000,000 spaces exceed 4 MiB (4,194,304 bytes). Reading it
  // would yield "Big", so the missing author below shows that it was not read.
  set_time(write(L"big.build", "{\"author\":\"Big\"," + std::string(5'000'000, ' ') + "}"), 1'757'000'000);
  set_time(write(L"old.build", R"({"author":"Old"})"), -5);
  // A folder with the right extension and a file with nothing before ".build" must both stay out
  // of the list.
  fs::create_directories(root / L"sub.build");
  write(L".build", "{}");

  // Index 0 of the variant holds the entries and index 1 the error text.
  auto listed = list_build_files(text(root));
  ASSERT_EQ(listed.index(), 0u) << std::get<1>(listed);
  const auto& entries = std::get<0>(listed);
  struct Want {
    std::wstring file;
    std::string name;
    // Milliseconds since the epoch, where set_time takes seconds: 1'760'003'600 becomes
    // 1'760'003'600'000. The value is unsigned, and a time before 1970 is expected as 0.
    uint64_t modified;
    std::optional<std::string> author, ascendancy;
  };
  const Want want[] = {
      {L"b.BUILD", "b", 1'760'003'600'000, "Bram", "Titan"},
      {L"Ангел.Build", "Ангел", 1'760'001'800'000, "Иван", "Chronomancer"},
      {L"a.build", "a", 1'760'000'000'000, "Ada", std::nullopt},
      {L"勇者\U0001F525.build", "勇者\U0001F525", 1'759'000'000'000, std::nullopt, std::nullopt},
      {L"array.build", "array", 1'758'000'000'000, std::nullopt, std::nullopt},
      {L"big.build", "big", 1'757'000'000'000, std::nullopt, std::nullopt},  // over 4 MiB: not read
      {L"old.build", "old", 0, "Old", std::nullopt},                         // before the epoch
  };
  // An ASSERT, because the loop below indexes `want` by the number of entries.
  ASSERT_EQ(entries.size(), std::size(want));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(entries[i].name, want[i].name);
    EXPECT_EQ(entries[i].path, text(root / want[i].file));
    EXPECT_EQ(entries[i].modified, want[i].modified);
    EXPECT_EQ(entries[i].author, want[i].author);
    EXPECT_EQ(entries[i].ascendancy, want[i].ascendancy);
  }
  // The path read back names the same file.
  EXPECT_TRUE(fs::exists(path_from_utf8(entries[1].path)));
}

TEST_F(BuildFilesWindows, AFolderThatCannotBeListedIsTheSystemsError) {
  struct Case {
    std::string dir;
    std::string error;
  };
  const Case cases[] = {
      {text(root / L"нет"), win::error_text(ERROR_FILE_NOT_FOUND)},
      {text(write(L"plain.build", "x")), win::error_text(ERROR_DIRECTORY)},
      {"", ""},  // never the current folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    auto listed = list_build_files(c.dir);
    ASSERT_EQ(listed.index(), 1u);
    // An empty text in the table does not stand for success here: some error is still required,
    // only its wording is left open.
    if (!c.error.empty()) {
      EXPECT_EQ(std::get<1>(listed), c.error);
    }
    EXPECT_FALSE(std::get<1>(listed).empty());
  }
  // A folder without files is a success with an empty list, unlike a folder that does not exist.
  fs::create_directories(root / L"пусто");
  auto empty = list_build_files(text(root / L"пусто"));
  ASSERT_EQ(empty.index(), 0u);
  EXPECT_TRUE(std::get<0>(empty).empty());
}

TEST_F(BuildFilesWindows, ReadTextFileRefusesWhatIsNotARegularUtf8FileWithinTheCap) {
  // A pipe with a waiting server: opening it succeeds, reading it would wait for ever.
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\wickmere-build-files-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server =
      CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const auto huge = write(L"huge.build", "");
  // resize_file extends the file with zero bytes, so no 64 MiB string has to be built. One byte
  // over the cap is refused, and the file of exactly the cap is read.
  fs::resize_file(huge, kMaxTextFile + 1);
  const auto exact = write(L"exact.build", "");
  fs::resize_file(exact, kMaxTextFile);  // zero bytes are UTF-8

  struct Case {
    std::string path;
    std::string error;  // empty: read
  };
  const Case cases[] = {
      {text(write(L"Гном.build", "{\"name\":\"Già\"}\n")), ""},
      {text(write(L"latin1.build", "caf\xE9")), "the file is not UTF-8 text"},
      {text(root / L"нет.build"), win::error_text(ERROR_FILE_NOT_FOUND)},
      {"NUL", "not a regular file"},
      {win::narrow(pipe_name), "not a regular file"},
      {text(huge), "the file is larger than 64 MiB"},
      {text(exact), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The read runs on a thread of its own so that one blocked on the pipe is noticed when the
    // minute is up.
    auto pending = std::async(std::launch::async, [&] { return read_text_file(c.path); });
    ASSERT_EQ(pending.wait_for(60s), std::future_status::ready) << "the read blocked";
    const auto got = pending.get();
    if (c.error.empty()) {
      EXPECT_TRUE(read_ok(got)) << std::get<1>(got);
    } else {
      ASSERT_FALSE(read_ok(got));
      EXPECT_EQ(std::get<1>(got), c.error);
    }
  }
  // The pipe has to exist until the loop is done; without its server the name could not be opened,
  // and that case would test a missing file instead.
  CloseHandle(server);
  // The loop only checked that this file could be read; here its content must come back unchanged,
  // final newline included.
  EXPECT_EQ(std::get<0>(read_text_file(text(root / L"Гном.build"))), "{\"name\":\"Già\"}\n");
  // A folder is refused with the system's own description.
  const auto folder = read_text_file(text(root));
  ASSERT_FALSE(read_ok(folder));
  EXPECT_FALSE(std::get<1>(folder).empty());
}

TEST_F(BuildFilesWindows, DetectsThePlannerFolderUnderADocumentsFolderOutsideTheAnsiCodePage) {
  const auto documents = root / L"Документы";
  // Documents has no planner folder yet, so no path is given: the answer depends on the folder
  // being there, not just on the name it would have.
  for (const char* game : {"poe2", "poe1"}) EXPECT_EQ(detect_build_folder(documents, {}, game), std::nullopt);
  // Both games' folders exist from here on, so each answer below has to pick its own and not
  // merely the one present.
  fs::create_directories(documents / L"My Games" / L"Path of Exile 2" / L"BuildPlanner");
  fs::create_directories(documents / L"My Games" / L"Path of Exile" / L"BuildPlanner");
  EXPECT_EQ(detect_build_folder(documents, {}, "poe2"),
            text(documents / L"My Games" / L"Path of Exile 2" / L"BuildPlanner"));
  EXPECT_EQ(detect_build_folder(documents, {}, "poe1"),
            text(documents / L"My Games" / L"Path of Exile" / L"BuildPlanner"));
  // Without a Documents folder there is nowhere to look, even though the planner folders now
  // exist.
  EXPECT_EQ(detect_build_folder(std::nullopt, {}, "poe2"), std::nullopt);
}

}  // namespace
}  // namespace wm::builds
