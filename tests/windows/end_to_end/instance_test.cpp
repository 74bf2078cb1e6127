// The single-instance rule as the program starts it, under the program's own identifier: the
// first start's plug-in takes the lock; a second launch hands its working folder and arguments
// over and ends; the first gets them on its main thread, from its message loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "end_to_end/end_to_end.h"
#include "shell/single_instance.h"

#ifndef WICKMERE_SECOND_LAUNCH
#error "the build names the second launch"
#endif

namespace wm::end_to_end {
namespace {

struct Launch {
  std::vector<std::string> args;
  std::string cwd;
  bool on_main_thread = false;
};

TEST(EndToEndInstance, ASecondLaunchHandsItsFolderAndArgumentsToTheFirstAndEnds) {
  Scratch folder(L"instance");
  Host host(folder.path() / L"config", [](CommandTable&) {});
  std::vector<Launch> launches;
  shell::SingleInstanceOptions options;
  options.identifier = "com.cinderwell.wickmere";
  options.args = std::vector<std::string>{};
  options.on_second_launch = [&](shell::App&, const std::vector<std::string>& args, const std::string& cwd) {
    launches.push_back({args, cwd, host.app().on_main_thread()});
  };
  shell::SingleInstance first(std::move(options));
  ASSERT_EQ(first.start(host.app()), std::nullopt);
  ASSERT_TRUE(first.is_primary());

  // Each later launch waits until the first has handled it, then ends with 0; meanwhile this
  // thread runs its messages, as the program's main loop does.
  const auto second = [&](const std::wstring& arguments) -> std::optional<DWORD> {
    Program launch(WICKMERE_SECOND_LAUNCH, L"com.cinderwell.wickmere " + arguments, folder.path());
    if (!launch.started()) return std::nullopt;
    std::optional<DWORD> code;
    wait_until([&] { return (code = launch.exit_code(0ms)).has_value(); });
    return code;
  };
  EXPECT_EQ(second(L"--minimized \"Client log.txt\""), std::optional<DWORD>(0));
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].args, (std::vector<std::string>{"--minimized", "Client log.txt"}));
  EXPECT_EQ(path_from_utf8(launches[0].cwd), folder.path());
  EXPECT_TRUE(launches[0].on_main_thread);

  EXPECT_EQ(second(L"--no-detect"), std::optional<DWORD>(0));
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[1].args, (std::vector<std::string>{"--no-detect"}));
}

}  // namespace
}  // namespace wm::end_to_end
