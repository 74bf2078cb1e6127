// The client log's search as the page asks for it. With the game's own registry record, or
// Steam's, it finds the log from there, under folder names outside the ANSI code page. With
// neither (a fresh prefix) it comes to the hidden PowerShell, whose scripts reach our stand-in
// byte for byte at the absolute path, and whose OEM-encoded answer leads to the log.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/windows/hidden_process.h"
#include "end_to_end/end_to_end.h"
#include "log/log_commands.h"
#include "log/log_location.h"

#ifndef WICKMERE_FAKE_POWERSHELL
#error "the build names the fake PowerShell"
#endif

namespace wm::end_to_end {
namespace {

std::vector<std::string> arguments_logged(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> parts;
  std::string part;
  for (char c : text.str()) {
    if (c != '\0') {
      part += c;
      continue;
    }
    parts.push_back(part);
    part.clear();
  }
  return parts;
}

std::vector<std::string> hidden_run_of(const std::string& script) {
  return {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", script};
}

// A text value under HKEY_CURRENT_USER, as the game's installer and Steam leave it.
bool set_hkcu_text(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const bool set = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  bytes) == ERROR_SUCCESS;
  RegCloseKey(opened);
  return set;
}

void write_log(const fs::path& folder) {
  fs::create_directories(folder / L"logs");
  std::ofstream(folder / L"logs" / L"Client.txt") << "2025/01/01 10:00:00 1 2 [INFO Client 3] Connected\r\n";
}

class EndToEndLogSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Our stand-in where the absolute path points, inside the test's own prefix, so that it
    // wins over the system's.
    const fs::path target = win::windows_powershell();
    fs::create_directories(target.parent_path());
    ASSERT_TRUE(CopyFileW(win::widen(WICKMERE_FAKE_POWERSHELL).c_str(), target.c_str(), FALSE))
        << GetLastError();
  }
  void SetUp() override {
    // An install folder the OEM code page can spell, as the game's records would hold it.
    game_ = work_.path() / L"Grinding Gear Games" / L"Path of Exile 2 für";
    write_log(game_);
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_LOG", (work_.path() / L"arguments").c_str());
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"reply");
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\GrindingGearGames");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Valve");
    for (const wchar_t* name : {L"WICKMERE_FAKE_PS_LOG", L"WICKMERE_FAKE_PS_MODE", L"WICKMERE_FAKE_PS_REPLY"})
      SetEnvironmentVariableW(name, nullptr);
  }
  Answer detect(const std::wstring& reply = L"") {
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_REPLY", reply.c_str());
    Host host(work_.path() / L"config", register_log_commands);
    return host.call("detect_log_file", {{"game", "poe2"}});
  }

  Scratch work_{L"powershell", L"Giochi"};
  Scratch registry_{L"registry"};
  fs::path game_;
};

TEST_F(EndToEndLogSearch, TheGamesOwnRecordNamesItsFolderAndNothingElseIsAsked) {
  const fs::path game = registry_.path() / L"Игры" / L"Path of Exile 2";
  write_log(game);
  ASSERT_TRUE(
      set_hkcu_text(L"Software\\GrindingGearGames\\Path of Exile 2", L"InstallLocation", game.native()));
  const Answer found = detect();
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.value, path_to_utf8(game / L"logs" / L"Client.txt"));
  EXPECT_FALSE(fs::exists(work_.path() / L"arguments")) << "PowerShell was started";
}

TEST_F(EndToEndLogSearch, SteamsRecordLeadsThroughItsLibrariesToTheLog) {
  const fs::path steam = registry_.path() / L"Steam", library = registry_.path() / L"Библиотека";
  fs::create_directories(steam / L"steamapps");
  // Steam writes the file in UTF-8, with its backslashes doubled.
  std::string listed = path_to_utf8(library);
  for (size_t at = 0; (at = listed.find('\\', at)) != std::string::npos; at += 2) listed.insert(at, 1, '\\');
  std::ofstream(steam / L"steamapps" / L"libraryfolders.vdf", std::ios::binary)
      << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << listed << "\"\n\t}\n}\n";
  write_log(library / L"steamapps" / L"common" / L"Path of Exile 2");
  ASSERT_TRUE(set_hkcu_text(L"Software\\Valve\\Steam", L"SteamPath", steam.native()));
  const Answer found = detect();
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.value,
            path_to_utf8(library / L"steamapps" / L"common" / L"Path of Exile 2" / L"logs" / L"Client.txt"));
  EXPECT_FALSE(fs::exists(work_.path() / L"arguments")) << "PowerShell was started";
}

TEST_F(EndToEndLogSearch, TheUninstallRecordsNameTheFolderOfTheLog) {
  const Answer found = detect(game_.native());
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.value, path_to_utf8(game_ / L"logs" / L"Client.txt"));
  EXPECT_EQ(arguments_logged(work_.path() / L"arguments"),
            hidden_run_of(log::uninstall_records_script("poe2")));
}

// The records' answer is no folder; the shortcuts' answer (a name and a target per line) is.
TEST_F(EndToEndLogSearch, AShortcutToTheGameLeadsToTheLogBesideIt) {
  const std::wstring shortcut = L"Path of Exile 2|" + (game_ / L"PathOfExile_x64.exe").native();
  const Answer found = detect(shortcut);
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.value, path_to_utf8(game_ / L"logs" / L"Client.txt"));
  EXPECT_EQ(arguments_logged(work_.path() / L"arguments"), hidden_run_of(log::shortcuts_script()));
}

}  // namespace
}  // namespace wm::end_to_end
