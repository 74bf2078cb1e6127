#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "builds/engine_process.h"

#ifndef WICKMERE_FAKE_ENGINE
#error "the build names the fake engine"
#endif

namespace {

using namespace std::chrono_literals;
using wm::builds::Clock;
using wm::builds::LineRead;

std::unique_ptr<wm::builds::EngineChild> start(const wchar_t* mode) {
  const std::string path = WICKMERE_FAKE_ENGINE;
  auto started =
      wm::builds::start_engine_child({std::filesystem::path(std::wstring(path.begin(), path.end())), mode,
                                      std::filesystem::temp_directory_path()});
  if (auto* error = std::get_if<std::string>(&started)) {
    ADD_FAILURE() << *error;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<wm::builds::EngineChild>>(started));
}

bool has_ended(DWORD pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, 30'000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

TEST(WindowsEngineChild, LinesGoInAndComeBackThenTheEndIsSeen) {
  auto child = start(L"echo");
  ASSERT_TRUE(child);
  ASSERT_EQ(child->write_all("{\"id\":1}\n{\"id\":2}\n", Clock::now() + 30s), std::nullopt);
  for (const char* expected : {"CWPOB {\"id\":1}\n", "CWPOB {\"id\":2}\n"}) {
    const LineRead read = child->read_line(Clock::now() + 30s);
    EXPECT_EQ(read.kind, LineRead::Kind::Line);
    EXPECT_EQ(read.line, expected);
  }
  child->reap();  // closes its input: it ends
  EXPECT_EQ(child->read_line(Clock::now() + 30s).kind, LineRead::Kind::End);
}

TEST(WindowsEngineChild, ASilentEngineTimesOutAndIsKilledWithItsChild) {
  auto child = start(L"grandchild");
  ASSERT_TRUE(child);
  const LineRead announced = child->read_line(Clock::now() + 30s);
  ASSERT_EQ(announced.kind, LineRead::Kind::Line);
  ASSERT_TRUE(announced.line.starts_with("child "));
  const DWORD grandchild = static_cast<DWORD>(std::stoul(announced.line.substr(6)));

  EXPECT_EQ(child->read_line(Clock::now() + 300ms).kind, LineRead::Kind::Timeout);
  wm::builds::kill_pid(child->pid());
  child->reap();
  EXPECT_TRUE(has_ended(static_cast<DWORD>(child->pid())));
  EXPECT_TRUE(has_ended(grandchild));
}

TEST(WindowsEngineChild, AMissingInterpreterIsTheSystemsError) {
  auto started = wm::builds::start_engine_child({wm::builds::engine_program(L"C:\\nowhere"), L"x", L"C:\\"});
  ASSERT_TRUE(std::holds_alternative<std::string>(started));
  EXPECT_FALSE(std::get<std::string>(started).empty());
}

TEST(WindowsEngineChild, TheProgramKnowsItsOwnPath) {
  const auto self = wm::builds::current_executable();
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(self));
  EXPECT_EQ(std::get<std::filesystem::path>(self).filename(), L"test_builds_windows.exe");
}

}  // namespace
