// The overlay as the page drives it: the stand-in game (PathOfExile_x64.exe, a window titled
// "Path of Exile 2") is found and attached through the overlay commands; the program's window,
// a real top-level window here in place of the web view's, is laid over it and made
// click-through, and a click sent as input reaches the game below; a trigger chord sent as
// input fires once, and only while the game is in front. Hiding from screen captures reaches
// every open window of the program and every widget opened while it is on.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/command_line.h"
#include "end_to_end/desktop_window.h"
#include "end_to_end/end_to_end.h"
#include "overlay/chords.h"
#include "overlay/overlay_commands.h"
#include "overlay/overlay_services.h"
#include "overlay/overlay_state.h"
#include "overlay/windows/capture_hiding_win32.h"
#include "sent_input.h"
#include "windows/widget_window.h"

#ifndef WICKMERE_FAKE_GAME
#error "the build names the fake game"
#endif

namespace wm::end_to_end {
namespace {

using test::click_at;
using test::send_chord;

std::atomic<int> triggers{0};

class EndToEndOverlay : public ::testing::Test {
 protected:
  void SetUp() override { host_.app().states().manage(std::make_shared<OverlayState>()); }
  Answer call(const std::string& name, json args = json::object()) {
    return host_.call(name, std::move(args));
  }
  json status() { return call("get_overlay_status").value; }
  DesktopWindow& main_window() { return *host_.app().main(); }
  // The game's window as the command answers it; null while there is none.
  json game_window() { return call("find_game_window").value; }

  Scratch config_{L"overlay"};
  Host<DesktopApp> host_{config_.path(), register_overlay_commands};
};

TEST_F(EndToEndOverlay, TheGameIsFoundAttachedAndClickedThroughTheOverlay) {
  // A window with the game's title in a program of another name is not the game.
  const HWND impostor = CreateWindowExW(0, L"STATIC", L"Path of Exile 2", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                        0, 100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(impostor, nullptr);
  EXPECT_EQ(status()["gameRunning"], false);
  EXPECT_TRUE(game_window().is_null());
  EXPECT_EQ(call("attach_to_game").error, "Path of Exile 2 window not found");
  DestroyWindow(impostor);

  Program game(WICKMERE_FAKE_GAME);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(wait_until([&] { return status()["gameRunning"] == true; }));
  const json found = game_window();
  ASSERT_TRUE(found.is_object());
  EXPECT_EQ(found["title"], "Path of Exile 2");
  EXPECT_EQ(found["rect"]["width"], 640);
  const Answer attached = call("attach_to_game");
  ASSERT_TRUE(attached.ok) << attached.error;
  EXPECT_EQ(attached.value["hwnd"], found["hwnd"]);
  DWORD owner = 0;
  GetWindowThreadProcessId(reinterpret_cast<HWND>(attached.value["hwnd"].get<int64_t>()), &owner);
  EXPECT_EQ(owner, game.pid()) << "the window of the stand-in game, not of this program";
  json now = status();
  EXPECT_EQ(now["attached"], true);
  EXPECT_EQ(now["clickThrough"], false);
  EXPECT_EQ(now["gameElevated"], false);

  // The program's window laid over the game, above every other window, as the page asks.
  auto& overlay = main_window();
  const json rect = found["rect"];
  ASSERT_TRUE(overlay.set_position({rect["x"].get<int32_t>(), rect["y"].get<int32_t>()}).ok());
  ASSERT_TRUE(overlay.set_size({rect["width"].get<uint32_t>(), rect["height"].get<uint32_t>()}).ok());
  ASSERT_TRUE(overlay.set_always_on_top(true).ok());
  const int x = rect["x"].get<int>() + rect["width"].get<int>() / 2;
  const int y = rect["y"].get<int>() + rect["height"].get<int>() / 2;

  // Not yet click-through: the overlay takes the click.
  own_window_clicks = 0;
  click_at(x, y);
  EXPECT_TRUE(wait_until([] { return own_window_clicks.load() > 0; }));
  EXPECT_EQ(game_window()["title"], "Path of Exile 2");

  ASSERT_TRUE(call("set_click_through", {{"enabled", true}}).ok);
  EXPECT_EQ(status()["clickThrough"], true);
  const LONG_PTR styles = GetWindowLongPtrW(overlay.hwnd(), GWL_EXSTYLE);
  EXPECT_EQ(styles & (WS_EX_TRANSPARENT | WS_EX_LAYERED), WS_EX_TRANSPARENT | WS_EX_LAYERED);
  EXPECT_NE(styles & WS_EX_TOPMOST, 0);
  own_window_clicks = 0;
  click_at(x, y);
  // The stand-in shows a click in its title; the search still knows it by it.
  EXPECT_TRUE(wait_until([&] { return game_window()["title"] == "Path of Exile 2 - clicked"; }));
  EXPECT_EQ(own_window_clicks.load(), 0);

  ASSERT_TRUE(call("set_click_through", {{"enabled", false}}).ok);
  EXPECT_EQ(GetWindowLongPtrW(overlay.hwnd(), GWL_EXSTYLE) & (WS_EX_TRANSPARENT | WS_EX_LAYERED), 0);
  EXPECT_EQ(status()["clickThrough"], false);

  // The game gone: the attachment no longer counts.
  TerminateProcess(game.handle(), 0);
  ASSERT_TRUE(game.exit_code().has_value());
  now = status();
  EXPECT_EQ(now["attached"], false);
  EXPECT_EQ(now["gameRunning"], false);
}

json chords(WORD vk) {
  return {{"chords", {{{"vk", vk}, {"ctrl", true}, {"shift", false}, {"alt", false}}}}};
}

TEST_F(EndToEndOverlay, TheTriggerChordFiresOnceAndOnlyWhileTheGameIsInFront) {
  Program game(WICKMERE_FAKE_GAME);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(wait_until([&] { return game_window().is_object(); }));
  wm::start_keyboard_hook([] { triggers.fetch_add(1); });
  ASSERT_TRUE(call("set_overlay_triggers", chords(VK_F7)).ok);
  ASSERT_TRUE(call("attach_to_game").ok);
  ASSERT_EQ(call("focus_game").value, true);

  // The hook starts on its own thread: the first chord that fires shows it is in place.
  ASSERT_TRUE(wait_until([] {
    send_chord(VK_CONTROL, VK_F7);
    return triggers.load() > 0;
  }));
  // The hook takes events in order, so a mark sent last shows, once it fires, that everything
  // before it has been seen. The mark is Ctrl+F8, made the only trigger while it is sent: the
  // count before it is what the chords before it fired. `aim` puts the mark's target in front
  // (the window manager may take the focus meanwhile).
  const auto fired_before_mark = [&](int since, const std::function<void()>& aim) {
    EXPECT_TRUE(call("set_overlay_triggers", chords(VK_F8)).ok);
    const int before = triggers.load();
    EXPECT_TRUE(wait_until([&] {
      aim();
      send_chord(VK_CONTROL, VK_F8);
      return triggers.load() > before;
    }));
    EXPECT_TRUE(call("set_overlay_triggers", chords(VK_F7)).ok);
    return before - since;
  };
  const auto game_in_front = [&] { call("focus_game"); };
  fired_before_mark(0, game_in_front);

  // Another window in front: the trigger does nothing.
  const HWND notes = CreateWindowExW(0, L"STATIC", L"Note", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120, 80,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(notes, nullptr);
  SetForegroundWindow(notes);
  ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == notes; }));
  int since = triggers.load();
  send_chord(VK_CONTROL, VK_F7);
  EXPECT_EQ(fired_before_mark(since,
                              [&] {
                                // For the mark alone, the note is the target.
                                overlay::set_hook_foreground_target(reinterpret_cast<intptr_t>(notes));
                                SetForegroundWindow(notes);
                              }),
            0)
      << "the trigger fired with another window in front";

  // The game in front again: the wrong modifier does nothing, the trigger fires exactly once.
  ASSERT_TRUE(call("attach_to_game").ok);
  ASSERT_EQ(call("focus_game").value, true);
  since = triggers.load();
  send_chord(VK_SHIFT, VK_F7);
  send_chord(VK_CONTROL, VK_F7);
  EXPECT_EQ(fired_before_mark(since, game_in_front), 1);
  DestroyWindow(notes);
  ASSERT_TRUE(call("detach_from_game").ok);
}

// Run with "--no-detect" among its arguments (its own CTest entry): the switch is read from the
// system's command line, as the program's start reads it, and the status reports no detection.
TEST(EndToEndStandalone, TheNoDetectSwitchOnTheCommandLineMeansNoDetection) {
  const auto arguments = win::process_arguments();
  if (std::find(arguments.begin(), arguments.end(), "--no-detect") == arguments.end())
    GTEST_SKIP() << "started without --no-detect";
  set_command_line(arguments);
  Scratch config(L"standalone");
  Host host(config.path(), register_overlay_commands);
  host.app().states().manage(std::make_shared<OverlayState>());
  const Answer status = host.call("get_overlay_status");
  ASSERT_TRUE(status.ok) << status.error;
  EXPECT_EQ(status.value, (json{{"attached", false},
                                {"clickThrough", false},
                                {"gameRunning", true},
                                {"standalone", true},
                                {"transparent", true},
                                {"gameElevated", false}}));
  set_command_line({});
}

// What the system is asked for each window, in order; the main window's call is refused.
std::vector<std::pair<shell::NativeWindow, uint32_t>> affinities_asked;
shell::NativeWindow refusing_window = 0;
int record_affinity(shell::NativeWindow window, uint32_t affinity) {
  affinities_asked.emplace_back(window, affinity);
  return window == refusing_window ? 0 : 1;
}

TEST(EndToEndCaptureHiding, OpenWindowsAndWidgetsOpenedLaterAreKeptOutOfCaptures) {
  // The system call is a stub under wine: only what is asked of it is checked.
  struct Recording {
    Recording() { overlay::set_capture_affinity_setter(record_affinity); }
    ~Recording() {
      overlay::set_capture_affinity_setter(nullptr);
      refusing_window = 0;
      affinities_asked.clear();
    }
  } recording;
  Scratch config(L"capture");
  Host<DesktopApp> host(config.path(), register_overlay_commands);
  auto state = std::make_shared<OverlayState>();
  host.app().states().manage(state);
  auto& app = host.app();
  const auto open_widget = [&](const std::string& kind) {
    EXPECT_TRUE(create_widget_window(app, {"widget-" + kind, kind, 10.0, 10.0}, *state, std::nullopt).ok);
    const auto window = app.get_window("widget-" + kind);
    return window ? window->native_handle().value_or(0) : 0;
  };
  using Asked = std::vector<std::pair<shell::NativeWindow, uint32_t>>;

  // A widget opened while hiding is off is left alone; a window without a native handle is
  // skipped; a refused call stops nothing.
  const shell::NativeWindow own = app.main()->native(), first = open_widget("first");
  ASSERT_NE(first, 0);
  shell::WindowOptions plain;
  plain.label = "plain";
  ASSERT_TRUE(app.create_window(plain).ok());
  EXPECT_TRUE(affinities_asked.empty());
  refusing_window = own;
  for (const bool hidden : {true, false}) {
    const Answer answer = host.call("set_capture_hidden", {{"hidden", hidden}});
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, json(nullptr));
  }
  EXPECT_EQ(affinities_asked, (Asked{{own, 0x11}, {first, 0x11}, {own, 0}, {first, 0}}));

  // A widget opened while hiding is on is kept out from the start.
  EXPECT_TRUE(host.call("set_capture_hidden", {{"hidden", true}}).ok);
  affinities_asked.clear();
  const shell::NativeWindow second = open_widget("second");
  EXPECT_EQ(affinities_asked, (Asked{{second, 0x11}}));
  EXPECT_TRUE(state->capture_hidden());
}

}  // namespace
}  // namespace wm::end_to_end
