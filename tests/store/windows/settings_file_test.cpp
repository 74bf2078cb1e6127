/*
 * Exercises saving and reading a settings file against the real Windows file system. Every test
 * gets its folder from the fixture, and the settings file does not exist until a test or a save
 * creates it. Raw Win32 handles set up the contention that a save has to wait out or give up on. A
 * save answers nullopt for success and a message otherwise; a read answers a kind and a text.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "store/settings_file.h"

namespace {

namespace fs = std::filesystem;
using wm::ReadKind;

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test processes running at once. Tests of one process share the
    // name, so each relies on TearDown having removed the folder.
    folder_ = fs::temp_directory_path() / (L"Документы-store-" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(folder_);
    path_ = folder_ / L"settings.json";
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_, path_;
};

std::string read_handle(HANDLE file) {
  std::string text;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

// The system refuses to move a file over one that is open (wine and Windows alike), so a save
// that meets a reader waits for it to let go, within the save's deadline, and then replaces it.
TEST_F(SettingsFile, ASaveWaitsForAReaderOfTheOldFileAndThenReplacesIt) {
  ASSERT_EQ(wm::replace_settings_file(path_, "{\n  \"a\": \"1\"\n}"), std::nullopt);
  // All three share modes are granted, so the handle's sharing does not forbid the save from
  // opening or deleting the file.
  const HANDLE reader =
      CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // launch::async gives the save its own thread. A deferred save would start only in save.get(),
  // after the reader has closed, and would never meet it.
  auto save = std::async(std::launch::async,
                         [this] { return wm::replace_settings_file(path_, "{\n  \"a\": \"2\"\n}"); });
  const std::string seen = read_handle(reader);
  CloseHandle(reader);
  EXPECT_EQ(seen, "{\n  \"a\": \"1\"\n}");  // the reader got the whole old file
  ASSERT_EQ(save.get(), std::nullopt);

  const auto read = wm::read_settings_bytes(path_);
  EXPECT_EQ(read.kind, ReadKind::Text);
  EXPECT_EQ(read.text, "{\n  \"a\": \"2\"\n}");
  // No temporary file is left beside it.
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_FALSE(entry.path().filename().native().starts_with(L"settings.json.tmp")) << entry.path();
}

TEST_F(SettingsFile, TemporariesOfAnUnfinishedSaveAreRemovedByTheNext) {
  std::ofstream(folder_ / L"settings.json.tmp-1-2-3") << "half";
  ASSERT_EQ(wm::replace_settings_file(path_, "{}"), std::nullopt);
  EXPECT_FALSE(fs::exists(folder_ / L"settings.json.tmp-1-2-3"));
}

TEST_F(SettingsFile, WhatTheReadFindsByKind) {
  EXPECT_EQ(wm::read_settings_bytes(path_).kind, ReadKind::Missing);
  EXPECT_EQ(wm::read_settings_bytes(folder_ / L"absent" / L"settings.json").kind, ReadKind::Missing);
  // A folder in the file's place exists but cannot be read as text, so it must not count as
  // Missing.
  fs::create_directories(path_);
  EXPECT_EQ(wm::read_settings_bytes(path_).kind, ReadKind::Unusable);
  fs::remove(path_);
  std::ofstream(path_, std::ios::binary) << "";
  const auto empty = wm::read_settings_bytes(path_);
  EXPECT_EQ(empty.kind, ReadKind::Text);
  EXPECT_EQ(empty.text, "");
}

TEST_F(SettingsFile, AHeldLockMakesTheSaveGiveUpAndKeepsTheFile) {
  ASSERT_EQ(wm::replace_settings_file(path_, "{}"), std::nullopt);
  const fs::path lock = folder_ / L"settings.json.lock";
  // Share mode 0 refuses every other open while this handle lives, even from the same process, so
  // the test can stand in for a second one.
  const HANDLE held = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(wm::replace_settings_file(path_, "{\n  \"b\": \"1\"\n}"),
            std::optional<std::string>("the settings are being saved by another process"));
  CloseHandle(held);
  EXPECT_EQ(wm::read_settings_bytes(path_).text, "{}");
}

}  // namespace
