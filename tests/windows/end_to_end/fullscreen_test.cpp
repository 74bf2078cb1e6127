// The exclusive full-screen check as the page asks for it: the game's configuration file under
// the player's Documents folder, as the system names that folder, also when its name is
// outside the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "end_to_end/end_to_end.h"
#include "overlay/overlay_commands.h"
#include "overlay/overlay_state.h"

namespace wm::end_to_end {
namespace {

constexpr const wchar_t* kShellFolders =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The setting as stored: RRF_NOEXPAND leaves variables such as %USERPROFILE% in the text, so
// TearDown can write the same text back. None when the value is missing, is not text or does not
// fit the buffer.
std::optional<std::wstring> documents_setting() {
  wchar_t value[MAX_PATH * 2];
  // The size is in bytes, not characters: 520 characters make 1040 bytes.
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kShellFolders, L"Personal",
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

bool set_documents(const std::wstring& folder) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // The stored size counts the terminating null: a path of 7 characters takes (7 + 1) * 2 = 16
  // bytes.
  const auto bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
  // Stored as REG_EXPAND_SZ so that variables in a restored value are still expanded by its
  // readers.
  const bool set = RegSetValueExW(key, L"Personal", 0, REG_EXPAND_SZ,
                                  reinterpret_cast<const BYTE*>(folder.c_str()), bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return set;
}

// Moves the current user's real Documents setting for the length of a test, so tests that depend
// on that folder must not run beside it.
class EndToEndFullscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.app().states().manage(std::make_shared<OverlayState>());
    // Read before anything is changed; if there is no value to restore, the assertion ends SetUp
    // with the setting untouched.
    saved_ = documents_setting();
    ASSERT_TRUE(saved_.has_value());
    // The player's Documents folder, moved to a name no ANSI code page holds.
    ASSERT_TRUE(set_documents(documents_.native()));
  }
  // GoogleTest calls this even after a failed assertion in SetUp, so the setting is also restored
  // then.
  void TearDown() override {
    if (saved_) set_documents(*saved_);
  }
  // Each call replaces the whole file. Binary mode keeps "\r\n" as written; text mode would make
  // it "\r\r\n".
  void write_config(const std::string& text) {
    const fs::path folder = documents_ / L"My Games" / L"Path of Exile 2";
    fs::create_directories(folder);
    std::ofstream(folder / L"poe2_production_Config.ini", std::ios::binary) << text;
  }
  json exclusive() {
    const Answer answer = host_.call("game_in_exclusive_fullscreen", {{"game", "poe2"}});
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.value;
  }

  // The order of these members matters: documents_ and host_ are built from scratch_'s path, and
  // scratch_ is destroyed after them.
  Scratch scratch_{L"fullscreen"};
  fs::path documents_ = scratch_.path() / L"Документы";
  Host<> host_{scratch_.path() / L"config", register_overlay_commands};
  std::optional<std::wstring> saved_;
};

TEST_F(EndToEndFullscreen, TheGamesConfigurationInDocumentsDecides) {
  EXPECT_EQ(exclusive(), false) << "no configuration file";
  write_config("[DISPLAY]\r\nfullscreen=true\r\nvsync=1\r\n");
  EXPECT_EQ(exclusive(), true);
  // fullscreen=true stays in the file, so the borderless line alone turns the answer from true to
  // false.
  write_config("[DISPLAY]\r\nfullscreen=true\r\nborderless_windowed_fullscreen=true\r\n");
  EXPECT_EQ(exclusive(), false);
}

}  // namespace
}  // namespace wm::end_to_end
