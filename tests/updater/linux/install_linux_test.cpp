// The Linux install step: an ELF program of this processor, renamed over the running one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_env.h"
#include "updater/executable_check.h"
#include "updater/update_install.h"

namespace {

// Only a program of this platform may take the program's place, however it was signed.
TEST(ExecutableCheck, AcceptsOnlyAProgramOfThisPlatform) {
  // The first 64 bytes are the whole 64-bit ELF header. Taking them from the running test makes
  // the accepted case fit whatever processor the test was built for.
  const std::string self = wm::testing::read_file("/proc/self/exe").substr(0, 64);
  // Copies the good header with one byte changed, so a refusal can only come from that field:
  // offset 4 is the class, 5 the byte order, 16 the object type and 18 the machine.
  auto with = [&](size_t at, char byte) {
    std::string s = self;
    s[at] = byte;
    return s;
  };
  EXPECT_EQ(wm::shell::check_platform_executable(self + "and the rest"), std::nullopt);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"a script", "#!/bin/sh\necho hi\n"},
      {"a header cut short", self.substr(0, 63)},
      {"32-bit", with(4, 1)},
      {"big-endian", with(5, 2)},
      {"a relocatable object", with(16, 1)},
      {"a core dump", with(16, 4)},
      {"another processor", with(18, static_cast<char>(self[18] + 1))},
  };
  for (const auto& c : cases) {
    auto e = wm::shell::check_platform_executable(c.bytes);
    ASSERT_TRUE(e) << c.name;
    EXPECT_TRUE(e->starts_with("the downloaded file is not a program for this platform")) << *e;
  }
}

TEST(Install, WritesBesideTheTargetAndRestartFindsTheNewFile) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("wickmere-install-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path target = folder / "wickmere";
  { std::ofstream(target) << "old"; }
  // The old file has no execute bit, so the one found after the install must have been added by
  // it.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(wm::shell::check_installable(target), std::nullopt);
  EXPECT_EQ(wm::shell::install_executable(target, "new"), std::nullopt);
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
  const auto perms = fs::status(target).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(perms & fs::perms::group_read, fs::perms::none);  // the old file's other bits stay
  // A single entry means the install left no temporary file beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);

  // Linux adds " (deleted)" to the path of a running program whose file was replaced. The suffix
  // is dropped here because the target exists; for "gone", which does not, the text comes back
  // unchanged.
  EXPECT_EQ(wm::shell::undeleted_path(target.string() + " (deleted)"), target);
  EXPECT_EQ(wm::shell::undeleted_path((folder / "gone").string() + " (deleted)"),
            (folder / "gone").string() + " (deleted)");
  EXPECT_EQ(wm::shell::undeleted_path(target.string()), target);
  fs::remove_all(folder);
}

}  // namespace
