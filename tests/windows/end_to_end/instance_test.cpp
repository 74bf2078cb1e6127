// The single-instance rule as the program starts it: the program's own plug-in takes the lock
// under the program's identifier; a second launch hands its working folder and arguments over
// and ends; the first, from its message loop on the main thread, shows its main window, restores
// it and brings it to the front. "window_show_main" shows the window as the main page asks.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "end_to_end/desktop_window.h"
#include "end_to_end/end_to_end.h"
#include "shell/single_instance.h"
#include "windows/window_commands.h"

#ifndef WICKMERE_SECOND_LAUNCH
#error "the build names the second launch"
#endif

namespace wm::end_to_end {
namespace {

TEST(EndToEndInstance, ASecondLaunchHandsOverAndTheFirstBringsItsMainWindowToTheFront) {
  Scratch folder(L"instance");
  Host<DesktopApp> host(folder.path() / L"config", register_window_commands);
  set_command_line({"wickmere"});
  const auto plugin = make_single_instance_plugin();
  ASSERT_EQ(plugin->start(host.app()), std::nullopt);
  ASSERT_TRUE(dynamic_cast<shell::SingleInstance&>(*plugin).is_primary());
  set_command_line({});

  // The main window minimised, another window in front.
  DesktopWindow& main = *host.app().main();
  ASSERT_TRUE(main.minimize().ok());
  const HWND notes = CreateWindowExW(0, L"STATIC", L"Note", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 120,
                                     80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(notes, nullptr);
  SetForegroundWindow(notes);
  ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == notes; }));

  // The launch waits until the first has handled it, then ends with 0; meanwhile this thread
  // runs its messages, as the program's main loop does.
  Program second(WICKMERE_SECOND_LAUNCH, L"com.cinderwell.wickmere --minimized \"Client log.txt\"",
                 folder.path());
  ASSERT_TRUE(second.started());
  std::optional<DWORD> code;
  ASSERT_TRUE(wait_until([&] { return (code = second.exit_code(0ms)).has_value(); }));
  EXPECT_EQ(code, std::optional<DWORD>(0));
  EXPECT_TRUE(IsWindowVisible(main.hwnd()));
  EXPECT_FALSE(IsIconic(main.hwnd()));
  EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == main.hwnd(); }));

  // The main page's first call shows a hidden main window, and only shows it.
  ASSERT_TRUE(main.hide().ok());
  ASSERT_TRUE(host.call("window_show_main").ok);
  EXPECT_TRUE(IsWindowVisible(main.hwnd()));
  DestroyWindow(notes);
}

}  // namespace
}  // namespace wm::end_to_end
