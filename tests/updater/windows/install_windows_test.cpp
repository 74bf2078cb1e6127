// The Windows install step: a verified installer, started in passive mode with a stand-in of
// ours in its place; and the check that only a Windows program of this processor is started.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/paths.h"
#include "signer.h"
#include "test_env.h"
#include "updater/executable_check.h"
#include "updater/update_feed.h"
#include "updater/update_install.h"

#ifndef WICKMERE_FAKE_INSTALLER
#error "the build names the stand-in installer"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string installer_bytes() { return wm::testing::read_file(wm::path_from_utf8(WICKMERE_FAKE_INSTALLER)); }

TEST(ExecutableCheck, AcceptsOnlyAWindowsProgramOfThisProcessor) {
  const std::string program = installer_bytes();
  ASSERT_GT(program.size(), 0x200u);
  EXPECT_EQ(wm::shell::check_platform_executable(program), std::nullopt);
  const size_t pe = static_cast<uint8_t>(program[0x3C]) | static_cast<uint8_t>(program[0x3D]) << 8;
  auto with = [&](size_t at, uint16_t value) {
    std::string s = program;
    s[at] = static_cast<char>(value & 0xFF);
    s[at + 1] = static_cast<char>(value >> 8);
    return s;
  };
  const uint16_t characteristics =
      static_cast<uint8_t>(program[pe + 22]) | static_cast<uint8_t>(program[pe + 23]) << 8;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"a script", "@echo off\r\necho hi\r\n"},
      {"a header cut short", program.substr(0, pe + 20)},
      {"no PE signature", with(pe, 0x4550 ^ 0x0100)},
      {"a header placed past the end", with(0x3C, 0xFFF0)},
      {"another processor", with(pe + 4, 0x014C)},
      {"a 32-bit image", with(pe + 24, 0x10B)},
      {"a library", with(pe + 22, characteristics | 0x2000)},
      {"not marked as a program", with(pe + 22, characteristics & ~0x0002)},
  };
  for (const auto& c : cases) {
    auto e = wm::shell::check_platform_executable(c.bytes);
    ASSERT_TRUE(e) << c.name;
    EXPECT_TRUE(e->starts_with("the downloaded file is not a program for this platform")) << *e;
  }
}

// Each test with its own temporary folder (where the installer is stored) and record file.
class WindowsInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_);
    wm::testing::set_environment("TMP", temp_);
    wm::testing::set_environment("TEMP", temp_);
    wm::testing::set_environment("WICKMERE_INSTALLER_RECORD", record_);
  }
  void TearDown() override {
    wm::testing::set_environment("TMP", wm::path_from_utf8(old_tmp_.value_or("")));
    wm::testing::set_environment("TEMP", wm::path_from_utf8(old_temp_.value_or("")));
  }

  wm::shell::Release release_for(const std::string& signature) const {
    wm::shell::Release r;
    r.version_text = "1.0.13";
    r.signature = signature;
    return r;
  }

  // The folders the installs stored their installer in.
  std::vector<fs::path> stored() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(temp_)) out.push_back(e.path());
    return out;
  }

  std::optional<std::string> old_tmp_ = wm::environment_utf8("TMP"), old_temp_ = wm::environment_utf8("TEMP");
  wm::testing::TempEnv env_;
  fs::path temp_ = env_.root() / "temp";
  fs::path record_ = env_.root() / "installer-arguments.txt";
  wm::testing::TestKey key_;
};

TEST_F(WindowsInstall, AVerifiedInstallerIsStartedInPassiveModeAndAskedToStartTheProgramAgain) {
  const std::string installer = installer_bytes();
  EXPECT_TRUE(wm::shell::install_hands_over());
  ASSERT_EQ(wm::shell::install_checked(release_for(key_.sign(installer)), installer, key_.setting(), {}),
            std::nullopt);

  // The installer runs on its own, outside this test's reach: its record says it ran.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(record_) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(wm::testing::read_file(record_), "/passive\n/relaunch\n");

  // One folder of its own, holding the very bytes that were checked; removable once the
  // installer has ended (a running program's file cannot be deleted).
  const auto folders = stored();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(wm::testing::read_file(folders[0] / "wickmere-setup.exe"), installer);
  std::error_code ec;
  while (fs::remove_all(folders[0], ec), ec && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(ec) << ec.message();
}

TEST_F(WindowsInstall, AnInstallerThatFailsTheCheckIsNeverStored) {
  const std::string installer = installer_bytes();
  std::string flipped = installer;
  flipped[flipped.size() / 2] ^= 0x40;
  wm::testing::TestKey other;
  other.id = key_.id;
  const std::string script = "@echo off\r\necho signed but not a program\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string signature;
    const char* error;
  } cases[] = {
      {"one flipped byte", flipped, key_.sign(installer), "does not match the downloaded file"},
      {"another key", installer, other.sign(installer), "does not match the downloaded file"},
      {"no signature at all", installer, "", ""},
      {"signed for Linux", installer,
       key_.sign(installer, wm::testing::trusted_comment({"1.0.13", "linux-x86_64"})), "is for the platform"},
      {"a signed file that is no program", script, key_.sign(script), "not a program for this platform"},
  };
  for (const auto& c : cases) {
    const auto e = wm::shell::install_checked(release_for(c.signature), c.bytes, key_.setting(), {});
    ASSERT_TRUE(e) << c.name;
    EXPECT_TRUE(e->starts_with("the update was not installed: ")) << *e;
    EXPECT_NE(e->find(c.error), std::string::npos) << c.name << ": " << *e;
    EXPECT_TRUE(stored().empty()) << c.name;
  }
  // Nothing was started that could still write its record.
  EXPECT_FALSE(fs::exists(record_));
}

TEST(WindowsDownloadFile, KeepsWhatWasWrittenAndLeavesNothingBehind) {
  wm::testing::TempEnv env;
  const fs::path temp = env.root() / "temp";
  fs::create_directories(temp);
  const auto old_tmp = wm::environment_utf8("TMP");
  wm::testing::set_environment("TMP", temp);
  {
    wm::shell::PrivateFile file;
    ASSERT_TRUE(file.ok()) << file.error();
    ASSERT_TRUE(file.append("Cenere "));
    ASSERT_TRUE(file.append(std::string(300000, 'x')));
    EXPECT_EQ(file.read_all(), "Cenere " + std::string(300000, 'x'));
    ASSERT_TRUE(file.append("!"));
    EXPECT_EQ(file.read_all()->size(), 300008u);
  }
  wm::testing::set_environment("TMP", wm::path_from_utf8(old_tmp.value_or("")));
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
