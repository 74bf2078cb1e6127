/*
 * Checks the crossing between UTF-8 text and wide Windows paths, and the reading of environment
 * variables as UTF-8, with Cyrillic names that a narrow code page could garble.
 */
#include "core/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// A folder name the ANSI code page cannot hold.
constexpr const char* kDocuments = "C:\\Users\\Пётр\\Документы";

TEST(Paths, UtfEightTextCrossesToWidePathsAndBackWhole) {
  const auto path = wm::path_from_utf8(kDocuments);
  EXPECT_EQ(path.native(), L"C:\\Users\\Пётр\\Документы");
  EXPECT_EQ(wm::path_to_utf8(path), kDocuments);
  // The generic form also turns backslashes into forward slashes.
  EXPECT_EQ(wm::generic_path_to_utf8(path / L"Wickmere"), "C:/Users/Пётр/Документы/Wickmere");
}

TEST(Paths, AFileUnderANonAnsiFolderOpensByItsUtfEightName) {
  const auto folder = std::filesystem::temp_directory_path() / L"wickmere-Документы";
  std::filesystem::create_directories(folder);
  const std::string name = wm::path_to_utf8(folder / L"файл.txt");
  // The unnamed stream closes at the end of this statement, so the text is written out and the
  // open file does not block remove_all below.
  std::ofstream(wm::path_from_utf8(name)) << "ok";
  EXPECT_TRUE(std::filesystem::exists(folder / L"файл.txt"));
  std::filesystem::remove_all(folder);
}

TEST(Paths, TheEnvironmentIsReadInWideForm) {
  ASSERT_EQ(_wputenv_s(L"WICKMERE_TEST_FOLDER", L"C:\\Users\\Пётр\\Документы"), 0);
  EXPECT_EQ(wm::environment_utf8("WICKMERE_TEST_FOLDER"), kDocuments);
  ASSERT_EQ(_wputenv_s(L"WICKMERE_TEST_FOLDER", L""), 0);  // removes it
  EXPECT_EQ(wm::environment_utf8("WICKMERE_TEST_FOLDER"), std::nullopt);
}

}  // namespace
