/*
 * Starts a separate child program that installs the crash hook and faults, then reads the crash
 * file it leaves, since a fault in this process would end the test run itself. APPDATA links the
 * two sides: run_child changes it just long enough for the child to inherit it, and the fixture
 * gives each test a fresh folder to point it at. The remaining tests check the folder lookups and
 * the splitting of the command line inside this process.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/folders.h"
#include "core/windows/wide.h"

#ifndef WICKMERE_CRASH_CHILD
#error "the build names the crash child"
#endif

namespace {

namespace fs = std::filesystem;

std::wstring child_path() {
  const std::string narrow = WICKMERE_CRASH_CHILD;
  return std::wstring(narrow.begin(), narrow.end());  // the build folder's name is ASCII
}

// Runs the crash child with APPDATA set (or removed, for an empty value); its exit code.
DWORD run_child(const std::wstring& what, const std::wstring& appdata) {
  // The old value is copied before the change; the null check is kept apart from it so that an
  // unset variable is later removed again rather than set to empty text.
  const wchar_t* saved = _wgetenv(L"APPDATA");
  const std::wstring previous = saved != nullptr ? saved : L"";
  SetEnvironmentVariableW(L"APPDATA", appdata.empty() ? nullptr : appdata.c_str());
  // The quotes keep a path with spaces in one piece. CreateProcessW may write into the command
  // line, so it gets the string's own mutable buffer.
  std::wstring command = L"\"" + child_path() + L"\" " + what;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The null environment argument makes the child inherit this process's variables as they are at
  // this moment.
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &process);
  // The child has its own copy by now, so the variable is restored before waiting, and before the
  // early return for a failed start.
  SetEnvironmentVariableW(L"APPDATA", saved != nullptr ? previous.c_str() : nullptr);
  if (!started) return 0xFFFFFFFF;
  // The exit code is final, and the crash file complete, only once the process has ended.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// A file that cannot be opened gives empty text, so a missing crash file shows up as a failed
// comparison. Binary mode keeps line ends as written.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CrashHook : public ::testing::Test {
 protected:
  void SetUp() override {
    // A roaming folder whose name is not in the ANSI code page.
    root_ = fs::temp_directory_path() /
            (L"Документы-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter_++));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // SetUp creates only root_, so the two folders below it must come from the child.
  fs::path crash_file() const { return root_ / L"Wickmere" / L"logs" / L"crash.txt"; }

  fs::path root_;
  static inline int counter_ = 0;
};

TEST_F(CrashHook, ProcessorFaultsAreLoggedUnderTheRoamingFolder) {
  struct Case {
    const wchar_t* what;
    const char* logged;
  };
  for (const Case& c :
       {Case{L"access", "fatal exception EXCEPTION_ACCESS_VIOLATION (invalid memory access) at address 0x"},
        Case{L"overflow", "fatal exception EXCEPTION_STACK_OVERFLOW (stack overflow) at address 0x"}}) {
    SCOPED_TRACE(std::string(c.logged));
    // Without this the second fault could pass on the file left by the first.
    fs::remove_all(root_ / L"Wickmere");
    // The exit code after the hook hands over is the system's business (wine ends a stack
    // overflow with 0 when no debugger is set up): the file is what counts.
    run_child(c.what, root_.native());
    ASSERT_TRUE(fs::exists(crash_file()));
    // Searching backwards from position 0 can match only at the start, so 0 means the file begins
    // with the text. The rest, the address, varies from run to run.
    EXPECT_EQ(read_file(crash_file()).rfind(c.logged, 0), 0u) << read_file(crash_file());
  }
}

TEST_F(CrashHook, AnUncaughtExceptionIsLoggedByItsText) {
  EXPECT_NE(run_child(L"throw", root_.native()), 0u);
  EXPECT_EQ(read_file(crash_file()), "the child gave up");
}

TEST_F(CrashHook, WithoutAppDataNoFileIsWritten) {
  run_child(L"access", L"");
  EXPECT_FALSE(fs::exists(crash_file()));
}

TEST(Folders, RoamingFoldersFollowAppDataInWideText) {
  const wchar_t* saved = _wgetenv(L"APPDATA");
  const std::wstring previous = saved != nullptr ? saved : L"";
  const std::wstring named = L"C:\\Users\\Ёлка\\AppData\\Roaming";
  // Unlike SetEnvironmentVariableW in run_child, this also updates the C runtime's copy of the
  // environment, which _wgetenv reads in this process.
  _wputenv_s(L"APPDATA", named.c_str());
  EXPECT_EQ(wm::folders::crash_logs(), fs::path(named) / L"Wickmere" / L"logs");
  EXPECT_EQ(wm::folders::app_config(), fs::path(named) / L"com.cinderwell.wickmere");
  _wputenv_s(L"APPDATA", L"");
  EXPECT_EQ(wm::folders::roaming(), std::nullopt);
  EXPECT_EQ(wm::folders::crash_logs(), std::nullopt);
  // If APPDATA was unset at the start, previous is empty and this call removes it again.
  _wputenv_s(L"APPDATA", previous.c_str());
}

TEST(Folders, KnownFoldersAreFound) {
  const auto documents = wm::folders::documents();
  ASSERT_TRUE(documents.has_value());
  EXPECT_TRUE(documents->is_absolute());
  const auto temp = wm::folders::private_temp();
  ASSERT_TRUE(temp.has_value());
  EXPECT_TRUE(fs::is_directory(*temp));
}

TEST(ProcessArguments, TheCommandLineIsSplitWithoutTheProgram) {
  // CTest starts this program with one switch of its own.
  const auto arguments = wm::win::process_arguments();
  // This needs the switch on the command line, so the test fails when the program is started
  // without it.
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--gtest_brief=1"), arguments.end());
  for (const auto& argument : arguments) EXPECT_FALSE(argument.ends_with(".exe")) << argument;
}

}  // namespace
