/*
 * Runs the real Linux log search inside a temporary home folder. In both tests the folder is made
 * before HomeGuard points HOME at it, so HOME is put back before the folder goes. HOME belongs to
 * the whole process, so no other thread may read it meanwhile.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "log/log_location.h"
#include "log/log_test_support.h"

namespace wm::log {
namespace {

// The real Linux places, under a home folder of our own.
class HomeGuard {
 public:
  explicit HomeGuard(const std::filesystem::path& home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeGuard() {
    // An unset HOME is not an empty one, so it is removed again instead of set to "".
    if (old_)
      ::setenv("HOME", old_->c_str(), 1);
    else
      ::unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

TEST(LinuxLogLocation, FindsTheGameInASteamLibrary) {
  testing::TempDir home;
  const auto lib = home.path() / "games" / "SteamLibrary";
  const std::string log =
      home.write("games/SteamLibrary/steamapps/common/Path of Exile 2/logs/Client.txt", "x\n");
  // The game lies only in library "1", so the search must read past library "0".
  home.write(".local/share/Steam/steamapps/libraryfolders.vdf",
             "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + home.path().string() +
                 "/.local/share/Steam\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + lib.string() +
                 "\"\n\t}\n}\n");
  HomeGuard guard(home.path());
  EXPECT_EQ(detect_log_file(system_log_location(), "poe2"), log);
  EXPECT_EQ(detect_log_file(system_log_location(), "poe1"), std::nullopt);
}

TEST(LinuxLogLocation, NothingFoundIsNone) {
  testing::TempDir home;
  HomeGuard guard(home.path());
  EXPECT_EQ(detect_log_file(system_log_location(), "poe2"), std::nullopt);
}

}  // namespace
}  // namespace wm::log
