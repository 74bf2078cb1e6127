#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/paths.h"
#include "log/log_file.h"

namespace {

namespace fs = std::filesystem;

class SharedLog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / (L"Документы-log-" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(folder_);
    path_ = folder_ / L"Client.txt";
    append("2026/12/31 10:00:00 first\n");
  }
  void TearDown() override { fs::remove_all(folder_); }
  void append(const std::string& text) {
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    out << text;
  }
  std::string read_all(wm::log::SharedReadFile& file) {
    std::string text;
    char buffer[64];
    size_t got = 0;
    while (file.read(buffer, sizeof(buffer), &got).empty() && got > 0) text.append(buffer, got);
    return text;
  }

  fs::path folder_, path_;
};

TEST_F(SharedLog, TheGameKeepsWritingRenamingAndDeletingWhileItIsOpen) {
  wm::log::SharedReadFile file;
  ASSERT_EQ(file.open(wm::path_to_utf8(path_)), "");
  EXPECT_EQ(read_all(file), "2026/12/31 10:00:00 first\n");

  append("2026/12/31 10:00:01 second\n");
  uint64_t size = 0;
  ASSERT_EQ(file.size(&size), "");
  EXPECT_EQ(size, 53u);
  EXPECT_EQ(read_all(file), "2026/12/31 10:00:01 second\n");

  // A positioned read leaves the position where it was.
  char word[5] = {};
  size_t got = 0;
  ASSERT_EQ(file.read_at(20, word, 5, &got), "");
  EXPECT_EQ(std::string(word, got), "first");
  ASSERT_EQ(file.read_at(1000, word, 5, &got), "");
  EXPECT_EQ(got, 0u);
  append("third\n");
  EXPECT_EQ(read_all(file), "third\n");

  // Rotation: the game renames its log and starts a new one, or deletes it.
  const fs::path old = folder_ / L"Client-old.txt";
  EXPECT_TRUE(MoveFileExW(path_.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
  EXPECT_TRUE(DeleteFileW(old.c_str())) << GetLastError();
}

TEST_F(SharedLog, WhatIsNoFileOnDiskIsRefused) {
  wm::log::SharedReadFile missing;
  EXPECT_NE(missing.open(wm::path_to_utf8(folder_ / L"absent.txt")), "");

  const HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\wickmere-not-a-log", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                       1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  wm::log::SharedReadFile not_a_file;
  EXPECT_EQ(not_a_file.open("\\\\.\\pipe\\wickmere-not-a-log"), wm::log::kNotARegularFile);
  CloseHandle(pipe);
}

}  // namespace
