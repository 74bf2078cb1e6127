#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/windows/hidden_process.h"
#include "core/windows/wide.h"
#include "log/log_location.h"

#ifndef WICKMERE_FAKE_POWERSHELL
#error "the build names the fake PowerShell"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '\0') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

class PowerShell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Our stand-in where the absolute path points, inside this test's own prefix.
    const fs::path target = wm::win::windows_powershell();
    fs::create_directories(target.parent_path());
    const std::string built = WICKMERE_FAKE_POWERSHELL;
    ASSERT_TRUE(CopyFileW(std::wstring(built.begin(), built.end()).c_str(), target.c_str(), FALSE))
        << GetLastError();
  }
  void SetUp() override {
    folder_ = fs::temp_directory_path() / (L"wickmere-ps-" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(folder_);
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_LOG", (folder_ / L"arguments").c_str());
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_CHILD", (folder_ / L"child").c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", nullptr);
    fs::remove_all(folder_);
  }

  fs::path folder_;
};

TEST_F(PowerShell, TheScriptsArriveByteForByteAndTheOemAnswerComesBackAsText) {
  SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"reply");
  SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_REPLY", L"C:\\Giochi\\Grinding Gear Games\\Path of Exile 2 für");
  auto& os = wm::log::system_log_location();
  for (const std::string& script : {wm::log::uninstall_records_script("poe2"),
                                    wm::log::uninstall_records_script("poe1"), wm::log::shortcuts_script()}) {
    SCOPED_TRACE(script);
    const auto answer = os.run_powershell_hidden(script);
    EXPECT_EQ(answer, std::optional<std::string>("C:\\Giochi\\Grinding Gear Games\\Path of Exile 2 für"));
    EXPECT_EQ(split_nul(read_file(folder_ / L"arguments")),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command",
                                        script}));
  }
}

TEST_F(PowerShell, AnEmptyAnswerIsNone) {
  SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"reply");
  SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_REPLY", L"");
  EXPECT_EQ(wm::log::system_log_location().run_powershell_hidden("Write-Output ''"), std::nullopt);
}

TEST_F(PowerShell, ARunPastItsDeadlineEndsWithEverythingItStarted) {
  SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"hang");
  const auto run = wm::win::run_hidden(wm::win::windows_powershell(), {L"-Command", L"Start-Sleep 3600"}, 2s);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timed_out);
  const std::string child = read_file(folder_ / L"child");
  ASSERT_FALSE(child.empty());
  const HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(child)));
  if (grandchild != nullptr) {
    EXPECT_EQ(WaitForSingleObject(grandchild, 0), WAIT_OBJECT_0);
    CloseHandle(grandchild);
  }
}

// A host that dies leaves nothing running: closing its job (the system does, with the process)
// ends the helper and what the helper started.
TEST_F(PowerShell, AHostThatDiesTakesItsHelpersWithIt) {
  SetEnvironmentVariableW(L"WICKMERE_FAKE_PS_MODE", L"hang");
  const std::string host_path = WICKMERE_HIDDEN_HOST;
  std::wstring command = L"\"" + std::wstring(host_path.begin(), host_path.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION host{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &host));
  // The grandchild's id is written last: once it is there, both helpers run.
  std::string child;
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (child.empty() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(20ms);
    child = read_file(folder_ / L"child");
  }
  ASSERT_FALSE(child.empty());
  const HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(child)));
  ASSERT_NE(grandchild, nullptr);
  EXPECT_EQ(WaitForSingleObject(grandchild, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  TerminateProcess(host.hProcess, 1);
  WaitForSingleObject(host.hProcess, INFINITE);
  EXPECT_EQ(WaitForSingleObject(grandchild, 30'000), WAIT_OBJECT_0);
  CloseHandle(grandchild);
  CloseHandle(host.hThread);
  CloseHandle(host.hProcess);
}

TEST_F(PowerShell, AProgramThatIsNotThereIsNotStarted) {
  const auto run = wm::win::run_hidden(folder_ / L"absent.exe", {}, 2s);
  EXPECT_FALSE(run.started);
  EXPECT_FALSE(run.error.empty());
}

TEST(QuoteArgument, CommandLineRulesRoundTrip) {
  for (const std::wstring& argument :
       {std::wstring(L"plain"), std::wstring(L""), std::wstring(L"two words"), std::wstring(L"say \"hi\""),
        std::wstring(L"C:\\ends with\\"), std::wstring(L"a\\\\\"b"), std::wstring(L"Документы \\\"x\\\"")}) {
    const std::wstring line = L"program " + wm::win::quote_argument(argument);
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::wstring(parsed[1]), argument);
    LocalFree(parsed);
  }
}

}  // namespace
