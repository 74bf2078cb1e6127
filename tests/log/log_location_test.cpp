/*
 * Checks the search for the game's log file on a made-up Windows machine, with no real registry,
 * shell or disk. A test fills the maps and sets of FakePlatform, runs the search over it and
 * compares the path found; a source left empty simply answers nothing. Most tests call
 * detect_log_file_blocking directly, while those about overlapping calls and throwing sources go
 * through detect_log_file. The script, name, library list and path helpers used along the way have
 * tests of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include "log/log_location.h"
#include "log_test_support.h"

namespace wm::log {
namespace {

// A Windows-like machine held in memory: paths joined with backslashes.
class FakePlatform : public LogLocationPlatform {
 public:
  // Full path of the running game's program; none means that no game is running.
  std::optional<std::string> exe;
  std::map<std::string, std::string> registry;    // "key|value" -> text
  std::map<std::string, std::string> powershell;  // script -> output
  std::vector<std::string> steam_roots = {"C:\\Program Files (x86)\\Steam", "C:\\Program Files\\Steam"};
  // With neither environment value given, this is just the two usual folders on drive C.
  std::vector<std::string> bases = windows_program_files_bases(std::nullopt, std::nullopt);
  // Paths that exists() confirms. It is kept apart from texts, which serves is_file() and
  // read_text(): a log file to be found goes in here, a Steam library list goes in texts.
  std::set<std::string> files;
  std::map<std::string, std::string> texts;
  // Paths asked of exists(), in order and with repeats. It has no lock, so tests with threads
  // depend on searches running one at a time.
  std::vector<std::string> looked_at;
  std::atomic<int> active{0};
  // The highest value that active has reached; 1 means that no two searches overlapped at this
  // point.
  std::atomic<int> most_active{0};
  std::chrono::milliseconds dwell{0};

  std::optional<std::string> running_game_executable(std::string_view) override {
    const int now = ++active;
    // Raises most_active to now unless it is already as high. A failed exchange reloads seen with
    // the current value, so the loop tries again or stops when another thread has stored a higher
    // count.
    for (int seen = most_active; now > seen && !most_active.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(dwell);  // widens the window in which a second search could overlap
    --active;
    return exe;
  }
  std::optional<std::string> read_hkcu_string(std::string_view key, std::string_view value) override {
    auto it = registry.find(std::string(key) + "|" + std::string(value));
    if (it == registry.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> run_powershell_hidden(const std::string& script) override {
    // The whole script text is the key, so a test must build it with the same function as the
    // search does.
    auto it = powershell.find(script);
    if (it == powershell.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> fixed_steam_roots() override { return steam_roots; }
  std::vector<std::string> program_files_bases() override { return bases; }
  bool exists(const std::string& path) override {
    looked_at.push_back(path);
    return files.count(path) > 0;
  }
  bool is_file(const std::string& path) override { return texts.count(path) > 0; }
  std::optional<std::string> read_text(const std::string& path) override {
    auto it = texts.find(path);
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
  std::string join(std::string base, std::string_view part) override {
    // Adds a backslash without looking for one, so a base that ends in one would get two.
    return base + "\\" + std::string(part);
  }
  std::optional<std::string> parent(const std::string& path) override {
    const size_t at = path.find_last_of("\\/");
    // No folder when there is no separator, or when the only one is the first character:
    // "NoParent" gives none, "F:\PoE2\a.exe" gives "F:\PoE2".
    if (at == std::string::npos || at == 0) return std::nullopt;
    return path.substr(0, at);
  }
};

// One log file per source, each in a different place, so the path that comes back tells which
// source answered.
const std::string kGameLog = "E:\\Games\\Path of Exile 2\\logs\\Client.txt";
const std::string kRegistryLog = "F:\\PoE2\\logs\\Client.txt";
const std::string kSteamLog = "D:\\Lib\\steamapps\\common\\Path of Exile 2\\logs\\Client.txt";
const std::string kUninstallLog = "G:\\Uninst\\logs\\Client.txt";
const std::string kShortcutLog = "H:\\Short\\logs\\Client.txt";
const std::string kProgramFilesLog =
    "C:\\Program Files\\Grinding Gear Games\\Path of Exile 2\\logs\\Client.txt";

// Every source able to answer, each with its own file.
void everything(FakePlatform& os) {
  // The log is looked for in the logs folder beside this program, which gives kGameLog.
  os.exe = "E:\\Games\\Path of Exile 2\\PathOfExile.exe";
  os.registry["Software\\GrindingGearGames\\Path of Exile 2|InstallLocation"] = "F:\\PoE2";
  // The file itself holds D:\\Lib, with the backslash escaped, and the parser must turn that into
  // D:\Lib for kSteamLog to be found.
  os.texts["C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf"] =
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\Lib\"\n\t}\n}\n";
  os.powershell[uninstall_records_script("poe2")] = "G:\\Uninst";
  os.powershell[shortcuts_script()] = "Path of Exile 2|H:\\Short\\PathOfExile.exe";
  os.files = {kGameLog, kRegistryLog, kSteamLog, kUninstallLog, kShortcutLog, kProgramFilesLog};
}

TEST(DetectLogFile, SourcesAnswerInOrder) {
  const std::string order[] = {kGameLog,      kRegistryLog, kSteamLog,
                               kUninstallLog, kShortcutLog, kProgramFilesLog};
  FakePlatform os;
  everything(os);
  for (const auto& expected : order) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(detect_log_file_blocking(os, "poe2"), expected);
    os.files.erase(expected);  // that source's file is gone: the next one answers
  }
  // The sources still answer, but none of their files exists any more, and a path that does not
  // exist is never returned.
  EXPECT_EQ(detect_log_file_blocking(os, "poe2"), std::nullopt);
}

TEST(DetectLogFile, RunningGameWinsOverASteamCopy) {
  FakePlatform os;
  everything(os);
  // The registry would answer before Steam; without it, Steam is the next source once the game is
  // closed.
  os.registry.clear();
  EXPECT_EQ(detect_log_from_game_window(os, "poe2"), kGameLog);
  EXPECT_EQ(detect_log_file_blocking(os, "poe2"), kGameLog);
  os.exe.reset();
  EXPECT_EQ(detect_log_from_game_window(os, "poe2"), std::nullopt);
  EXPECT_EQ(detect_log_file_blocking(os, "poe2"), kSteamLog);
}

TEST(DetectLogFile, RegisteredSteamRootComesFirstAndDuplicatesAreTriedTwice) {
  FakePlatform os;
  // The same folder as the first fixed root, so its library list is read twice.
  os.registry["Software\\Valve\\Steam|SteamPath"] = "C:\\Program Files (x86)\\Steam";
  os.texts["C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf"] = "\"path\" \"D:\\\\Lib\"\n";
  os.texts["C:\\Program Files\\Steam\\steamapps\\libraryfolders.vdf"] = "\"path\" \"K:\\\\Other\"\n";
  // Only the library of the last root holds the log. The search must therefore go past both misses
  // on D:, which is what makes the repeat visible in looked_at.
  os.files = {"K:\\Other\\steamapps\\common\\Path of Exile 2\\logs\\Client.txt"};
  EXPECT_EQ(detect_log_file_blocking(os, "poe2"),
            "K:\\Other\\steamapps\\common\\Path of Exile 2\\logs\\Client.txt");
  const std::string lib = "D:\\Lib\\steamapps\\common\\Path of Exile 2\\logs\\Client.txt";
  // Pins that Steam roots are not freed of duplicates: the cost is one more look at the same path.
  EXPECT_EQ(std::count(os.looked_at.begin(), os.looked_at.end(), lib), 2);
}

TEST(DetectLogFile, FirstGameUsesItsOwnFolderName) {
  FakePlatform os;
  os.registry["Software\\GrindingGearGames\\Path of Exile|InstallLocation"] = "F:\\PoE1";
  os.files = {"F:\\PoE1\\logs\\Client.txt"};
  EXPECT_EQ(detect_log_file_blocking(os, "poe1"), "F:\\PoE1\\logs\\Client.txt");
  // The same machine has nothing for the second game, whose registry key ends in "Path of Exile
  // 2".
  EXPECT_EQ(detect_log_file_blocking(os, "poe2"), std::nullopt);
}

TEST(DetectLogFile, ShortcutsAreChosenByName) {
  // A line without "|" is passed over, and blanks around name and path are trimmed. "NoParent" has
  // no folder to look in, so that shortcut yields nothing.
  const std::string out =
      "no separator here\n"
      "Path of Exile 2|X:\\Two\\PathOfExile.exe\n"
      "  Path of Exile  | Y:\\One\\PathOfExile.exe \n"
      "Path of Exile|NoParent\n";
  FakePlatform os;
  os.powershell[shortcuts_script()] = out;
  // Both logs exist, so only the shortcut's name can explain which one is returned.
  os.files = {"X:\\Two\\logs\\Client.txt", "Y:\\One\\logs\\Client.txt"};
  EXPECT_EQ(detect_log_file_blocking(os, "poe1"), "Y:\\One\\logs\\Client.txt");
  EXPECT_EQ(detect_log_file_blocking(os, "poe2"), "X:\\Two\\logs\\Client.txt");
}

TEST(ShortcutNameMatches, Table) {
  // The first game's name begins the second's, so for "poe1" a name with the 2 must be refused. An
  // unknown game such as "other" still matches the second game's name.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"poe1", "Path of Exile", true},
      {"poe1", "Path of Exile 2", false},
      {"poe1", "Path of Exile 2 (Steam)", false},
      {"poe1", "Path of Exile 1", true},
      {"poe2", "Path of Exile 2", true},
      {"poe2", "Path of Exile", false},
      {"poe2", "Path of Exile 2 Beta", true},
      {"other", "Path of Exile 2", true},
  };
  for (const auto& [game, name, want] : cases)
    EXPECT_EQ(shortcut_name_matches(game, name), want) << game << " " << name;
}

TEST(ProgramFilesBases, EnvironmentFirstThenTheUsualFolders) {
  using B = std::vector<std::string>;
  EXPECT_EQ(windows_program_files_bases(std::nullopt, std::nullopt),
            (B{"C:\\Program Files (x86)", "C:\\Program Files"}));
  // Environment values go in front of the usual folders and do not replace them.
  EXPECT_EQ(windows_program_files_bases("P:\\X86", "P:\\X64"),
            (B{"P:\\X86", "P:\\X64", "C:\\Program Files (x86)", "C:\\Program Files"}));
  EXPECT_EQ(windows_program_files_bases(std::nullopt, "P:\\X64"),
            (B{"P:\\X64", "C:\\Program Files (x86)", "C:\\Program Files"}));
}

TEST(DetectLogFile, ProgramFilesTriesBothTemplatesPerBase) {
  FakePlatform os;
  os.bases = {"P:\\A", "P:\\B"};
  // The file under P:\B fits the first template and the one under P:\A the second. P:\A wins, so
  // both templates are tried on one base before the next base is looked at.
  os.files = {"P:\\B\\Grinding Gear Games\\Path of Exile 2\\logs\\Client.txt",
              "P:\\A\\Steam\\steamapps\\common\\Path of Exile 2\\logs\\Client.txt"};
  EXPECT_EQ(detect_log_file_blocking(os, "poe2"),
            "P:\\A\\Steam\\steamapps\\common\\Path of Exile 2\\logs\\Client.txt");
}

TEST(ParseSteamLibraryPaths, Table) {
  // The key must be exactly "path", in quotes. A value without its closing quote runs to the end
  // of the line, an empty value is kept as "", and each escaped pair becomes one backslash, so
  // four in the text become two.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"\t\t\"path\"\t\t\"D:\\\\Lib\"", {"D:\\Lib"}},
      {"\"path\" \"/home/me/.local/share/Steam\"", {"/home/me/.local/share/Steam"}},
      {"   \"path\"\t\"E:\\\\Steam Library\"\r", {"E:\\Steam Library"}},
      {"\"pathx\"\t\"D:\\\\Lib\"", {}},
      {"\"label\"\t\"D:\\\\Lib\"", {}},
      {"path\t\"D:\\\\Lib\"", {}},
      {"\"path\"", {}},
      {"\"path\"\t\"D:\\\\Unterminated", {"D:\\Unterminated"}},
      {"\"path\"\t\"\"", {""}},
      {"\"path\" \"a\\\\\\\\b\"", {"a\\\\b"}},
      {"\"path\" \"A\"\n\"x\" \"y\"\n  \"path\" \"B\"\n", {"A", "B"}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_steam_library_paths(text), want) << text;
}

TEST(DetectLogFile, ConcurrentCallsRunOneAfterTheOther) {
  FakePlatform os;
  everything(os);
  // Long enough that two searches let in together would almost surely meet inside
  // running_game_executable.
  os.dwell = std::chrono::milliseconds(30);
  std::optional<std::string> a, b;
  // Each thread writes only its own result, and both are read after the joins.
  std::thread first([&] { a = detect_log_file(os, "poe2"); });
  std::thread second([&] { b = detect_log_file(os, "poe2"); });
  first.join();
  second.join();
  EXPECT_EQ(a, kGameLog);
  EXPECT_EQ(b, kGameLog);
  EXPECT_EQ(os.most_active.load(), 1);
}

// A machine whose first two sources, the running game and the registry, throw instead of answering
// none. The other sources still work as in FakePlatform.
class ThrowingPlatform : public FakePlatform {
  std::optional<std::string> running_game_executable(std::string_view) override {
    throw std::runtime_error("boom");
  }
  std::optional<std::string> read_hkcu_string(std::string_view, std::string_view) override {
    throw std::runtime_error("boom");
  }
};

TEST(DetectLogFile, FailingSourcesAreSkipped) {
  ThrowingPlatform os;
  os.powershell[uninstall_records_script("poe2")] = "G:\\Uninst";
  os.files = {kUninstallLog};
  // The uninstall records come after both throwing sources, so getting this path proves that an
  // exception ends only its own source and not the search.
  EXPECT_EQ(detect_log_file(os, "poe2"), kUninstallLog);
}

TEST(UninstallScript, FilterDependsOnTheGame) {
  // 'Path of Exile*' alone would also match the second game's entry, hence the -notlike part; the
  // second game's filter needs no such exclusion.
  EXPECT_NE(uninstall_records_script("poe1").find(
                "Where-Object { $_.DisplayName -like 'Path of Exile*' -and $_.DisplayName -notlike 'Path of "
                "Exile 2*' "
                "-and $_.InstallLocation } | Select-Object -First 1).InstallLocation"),
            std::string::npos);
  EXPECT_NE(uninstall_records_script("poe2").find(
                "Where-Object { $_.DisplayName -like 'Path of Exile 2*' -and $_.InstallLocation } |"),
            std::string::npos);
}

}  // namespace
}  // namespace wm::log

namespace wm::log {
namespace {

TEST(PathInWinePrefix, Table) {
  const std::string pfx = "/home/me/.steam/steam/steamapps/compatdata/123456/pfx";
  // The drive letter becomes a lower-case folder under dosdevices, and backslashes become slashes.
  // Only a full path with a drive converts: a network share, a bare file name and
  // "C:relative.exe", which has no slash after the colon, all give none.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"C:\\Program Files (x86)\\Grinding Gear Games\\Path of Exile 2\\PathOfExile.exe",
       pfx + "/dosdevices/c:/Program Files (x86)/Grinding Gear Games/Path of Exile 2/PathOfExile.exe"},
      {"z:\\home\\me\\Games\\PathOfExile.exe", pfx + "/dosdevices/z:/home/me/Games/PathOfExile.exe"},
      {"D:/Mixed\\Slashes.exe", pfx + "/dosdevices/d:/Mixed/Slashes.exe"},
      {"\\\\server\\share\\PathOfExile.exe", std::nullopt},
      {"PathOfExile.exe", std::nullopt},
      {"C:relative.exe", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [windows, want] : cases) EXPECT_EQ(path_in_wine_prefix(pfx, windows), want) << windows;
  // A prefix that already ends in a slash must not lead to a doubled one.
  EXPECT_EQ(path_in_wine_prefix(pfx + "/", "C:\\a"), pfx + "/dosdevices/c:/a");
}

}  // namespace
}  // namespace wm::log
