// A temporary Documents folder with the two games' folders in it, for the commands that read the
// game's files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace wm::testing {

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("wickmere-games-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "My Games" / "Path of Exile 2");
    std::filesystem::create_directories(root / "My Games" / "Path of Exile");
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void write(const std::filesystem::path& rel, const std::string& text) {
    std::filesystem::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
  }
  std::filesystem::path root;
};

}  // namespace wm::testing
