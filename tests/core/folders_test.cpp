/*
 * Checks where wm::folders places the program's folders for different environments, how it reads a
 * user-dirs file, and who may enter its private temporary folder. The tests start from a TempEnv,
 * whose variables point into a test folder, then unset or change some and compare the paths; only
 * the user-dirs parser is tested without one, on plain text and a given home folder.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/folders.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
namespace folders = wm::folders;

struct EnvCase {
  const char* name;
  // Variables removed before the check, so that the next fallback comes into play.
  std::vector<const char*> unset;
  const char* roaming;  // relative to the test folder
  const char* data;
};
void PrintTo(const EnvCase& p, std::ostream* os) { *os << p.name; }

class Folders : public ::testing::TestWithParam<EnvCase> {};

TEST_P(Folders, FollowTheEnvironment) {
  wm::testing::TempEnv env;
  for (const char* var : GetParam().unset) ::unsetenv(var);
  EXPECT_EQ(folders::roaming(), env.root() / GetParam().roaming);
  // The settings folder and the crash logs share the roaming folder but use different names below
  // it.
  EXPECT_EQ(folders::app_config(), env.root() / GetParam().roaming / "com.cinderwell.wickmere");
  EXPECT_EQ(folders::crash_logs(), env.root() / GetParam().roaming / "Wickmere" / "logs");
  EXPECT_EQ(folders::app_data(), env.root() / GetParam().data / "com.cinderwell.wickmere");
}

INSTANTIATE_TEST_SUITE_P(Env, Folders,
                         ::testing::Values(EnvCase{"AllSet", {}, "appdata", "data"},
                                           EnvCase{"NoAppData", {"APPDATA"}, "config", "data"},
                                           EnvCase{"OnlyHome",
                                                   {"APPDATA", "XDG_CONFIG_HOME", "XDG_DATA_HOME"},
                                                   "home/.config",
                                                   "home/.local/share"}),
                         [](const auto& info) { return info.param.name; });

// The XDG rules ask for absolute paths, so a relative value is passed over just like an empty one.
TEST(Folders, EmptyOrRelativeVariablesCountAsUnset) {
  wm::testing::TempEnv env;
  ::setenv("APPDATA", "", 1);
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(folders::roaming(), env.root() / "home/.config");
  EXPECT_EQ(folders::app_data(), env.root() / "home/.local/share/com.cinderwell.wickmere");
}

TEST(Folders, UserDirsEntries) {
  const fs::path home = "/home/u";
  struct Case {
    const char* text;
    std::optional<fs::path> expected;
  };
  // $HOME is replaced by the home folder, so "$HOME/Dokumente" gives /home/u/Dokumente. "$HOME/"
  // would be the home folder itself and counts as no entry. The value has to be quoted and
  // absolute, and the key must match in full, so XDG_DOCUMENTS_DIRX is no match.
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", fs::path("/home/u/Dokumente")},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n",
       fs::path("/srv/docs")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt},  // disabled
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", std::nullopt},
      {"XDG_DOCUMENTS_DIRX=\"$HOME/x\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(folders::parse_user_dirs(c.text, "XDG_DOCUMENTS_DIR", home), c.expected) << c.text;
}

TEST(Folders, DocumentsFromUserDirsElseHome) {
  wm::testing::TempEnv env;
  // No user-dirs.dirs exists yet, so this is the fallback; the next call must notice the new file,
  // which rules out keeping the first result.
  EXPECT_EQ(folders::documents(), env.root() / "home/Documents");
  wm::testing::write_file(env.root() / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(folders::documents(), env.root() / "home/Papers");
}

TEST(Folders, PrivateTempIsOnlyForThisUser) {
  wm::testing::TempEnv env;
  const auto dir = folders::private_temp();
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->parent_path(), env.root() / "runtime");
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  // Exactly the owner's read, write and enter rights, with none for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(folders::private_temp(), dir);  // made once
}

}  // namespace
