// Writing packages on Windows: inside the root, under names no ANSI code page holds; swapping a
// finished folder into place; replacing a file whole. (Wine makes no symbolic links, so the
// refusal of a link on the way is not tested here.)
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "addons/package_fs.h"

namespace wm::addons {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class PackageFsWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / (L"Документы-addons-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(root);
    fs::create_directories(root / L"дом");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::unique_ptr<PackageWriter> writer() {
    std::string error;
    auto out = open_package_writer(root / L"дом", error);
    EXPECT_TRUE(out) << error;
    return out;
  }
  fs::path root;
};

TEST_F(PackageFsWindows, WritesNestedFilesAndTruncatesAnEarlierOne) {
  auto w = writer();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->make_folder({"Папка", "vuota"}), std::nullopt);
  for (const std::string text : {"a longer first content", "short"}) {
    std::string error;
    auto file = w->create_file({"dist", "панель.js"}, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->write(text), std::nullopt);
    EXPECT_EQ(file->close(), std::nullopt);
  }
  EXPECT_EQ(slurp(root / L"дом" / L"dist" / L"панель.js"), "short");
  EXPECT_TRUE(fs::is_directory(root / L"дом" / L"Папка" / L"vuota"));

  // A file where a folder is wanted, and a root that is missing, are the system's errors.
  std::string error;
  EXPECT_NE(w->make_folder({"dist", "панель.js", "x"}), std::nullopt);
  EXPECT_EQ(open_package_writer(root / L"нет", error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(PackageFsWindows, SwapsTheNewTreeInAndKeepsTheOldOneInStaging) {
  const auto target = root / L"дом" / L"аддон";
  for (const std::string content : {"first", "second"}) {
    std::string error;
    const auto staging = make_staging_folder(root / L"дом", error);
    ASSERT_TRUE(staging) << error;
    EXPECT_TRUE(staging->filename().native().starts_with(L".staging~"));
    std::ofstream(*staging / L"plugin.manifest.json") << content;
    EXPECT_EQ(swap_into_place(*staging, target), std::nullopt);
    EXPECT_EQ(slurp(target / L"plugin.manifest.json"), content);
    if (content == "first") {
      EXPECT_FALSE(fs::exists(*staging));
    } else {
      EXPECT_EQ(slurp(*staging / L"plugin.manifest.json"), "first");
    }
  }
  // Nothing but the add-on and the last staging folder (holding the old tree) is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / L"дом"), fs::directory_iterator()), 2);
}

TEST_F(PackageFsWindows, ReplacesAFileWholeAndLeavesNoTemporaryBehind) {
  const auto path = root / L"дом" / L"кэш.json";
  EXPECT_EQ(write_file_atomically(path, "old"), std::nullopt);
  EXPECT_EQ(write_file_atomically(path, "new and longer"), std::nullopt);
  EXPECT_EQ(slurp(path), "new and longer");
  EXPECT_EQ(std::distance(fs::directory_iterator(root / L"дом"), fs::directory_iterator()), 1);
  EXPECT_NE(write_file_atomically(root / L"нет" / L"x.json", "x"), std::nullopt);
}

}  // namespace
}  // namespace wm::addons
