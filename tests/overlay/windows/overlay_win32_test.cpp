#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "overlay/chords.h"
#include "overlay/discovery.h"
#include "shell/windows/window_styles.h"
#include "windows/sent_input.h"

#ifndef WICKMERE_FAKE_GAME
#error "the build names the fake game"
#endif

namespace {

using namespace std::chrono_literals;
using wm::overlay::WindowHandle;
using wm::test::click_at;
using wm::test::send_chord;

// The fake game, started for the test and closed with it.
class FakeGame {
 public:
  explicit FakeGame(const std::wstring& title = L"") {
    const std::string narrow = WICKMERE_FAKE_GAME;
    std::wstring command = L"\"" + std::wstring(narrow.begin(), narrow.end()) + L"\"";
    if (!title.empty()) command += L" \"" + title + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != 0;
    if (started_) WaitForInputIdle(process_.hProcess, 30'000);
  }
  ~FakeGame() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  bool started() const { return started_; }
  DWORD pid() const { return process_.dwProcessId; }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

// Waits for the search to find a window: the game's window appears when the game gets to it.
std::optional<wm::overlay::WindowInfo> await_game(wm::overlay::WindowSystem& ws) {
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < give_up) {
    if (auto found = wm::overlay::find_poe2_window(ws)) return found;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

TEST(Win32WindowSystem, TheGamesWindowIsFoundWithItsProcessAndFacts) {
  FakeGame game;
  ASSERT_TRUE(game.started());
  auto& ws = *wm::overlay::system_window_system();
  const auto found = await_game(ws);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->title, "Path of Exile 2");
  EXPECT_EQ(found->rect.width, 640);
  EXPECT_EQ(wm::overlay::window_process_id(ws, found->hwnd), game.pid());
  const auto exe = wm::overlay::window_exe_path(ws, found->hwnd);
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(exe->ends_with("PathOfExile_x64.exe")) << *exe;
  EXPECT_TRUE(wm::overlay::is_window_alive(ws, found->hwnd));
  EXPECT_EQ(ws.process_above_us(game.pid()), std::optional<bool>(false));
}

TEST(Win32WindowSystem, AWindowOfAnotherProgramWithTheTitleIsNotTheGame) {
  // This test program has the title but not the executable's name.
  const HWND window = CreateWindowExW(0, L"STATIC", L"Path of Exile 2", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                      0, 100, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(wm::overlay::find_poe2_window(*wm::overlay::system_window_system()), std::nullopt);
  DestroyWindow(window);
}

TEST(Win32KeyboardHook, TheTriggerChordFiresOnceAndOnlyWhileTheGameIsInFront) {
  FakeGame game;
  ASSERT_TRUE(game.started());
  auto& ws = *wm::overlay::system_window_system();
  const auto found = await_game(ws);
  ASSERT_TRUE(found.has_value());

  static std::atomic<int> fired{0};
  wm::overlay::start_keyboard_hook([] { fired.fetch_add(1); });
  wm::overlay::set_trigger_chords({wm::overlay::KeyChord{VK_F7, true, false, false}});
  wm::overlay::set_hook_foreground_target(found->hwnd);
  ASSERT_TRUE(ws.focus(found->hwnd));

  // The hook starts on its own thread: the first chord that fires shows it is in place.
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (fired.load() == 0 && std::chrono::steady_clock::now() < give_up) {
    send_chord(VK_CONTROL, VK_F7);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GT(fired.load(), 0);
  std::this_thread::sleep_for(200ms);  // chords still on their way in
  fired.store(0);

  // Another window in front: no fire. Then the game in front again: exactly one, which also
  // shows the earlier chord has been seen (the hook takes events in order).
  const HWND other = CreateWindowExW(0, L"STATIC", L"Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  send_chord(VK_CONTROL, VK_F7);
  send_chord(VK_SHIFT, VK_F7);  // the wrong modifier
  ASSERT_TRUE(ws.focus(found->hwnd));
  send_chord(VK_SHIFT, VK_F7);
  send_chord(VK_CONTROL, VK_F7);
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (fired.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(fired.load(), 1);
  DestroyWindow(other);
  wm::overlay::set_hook_foreground_target(0);
}

std::atomic<int> overlay_clicks{0};

LRESULT CALLBACK overlay_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_LBUTTONDOWN) {
    overlay_clicks.fetch_add(1);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// Pumps this thread's messages until done() or 30 s.
template <typename Done>
bool pump_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(Win32WindowStyles, AClickThroughOverlayLetsTheClickReachTheGameBelow) {
  FakeGame game;
  ASSERT_TRUE(game.started());
  auto& ws = *wm::overlay::system_window_system();
  const auto found = await_game(ws);
  ASSERT_TRUE(found.has_value());

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof(cls);
  cls.lpfnWndProc = overlay_proc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"TestOverlay";
  RegisterClassExW(&cls);
  const auto& r = found->rect;
  const HWND overlay = CreateWindowExW(0, cls.lpszClassName, L"overlay", WS_POPUP | WS_VISIBLE, r.x, r.y,
                                       r.width, r.height, nullptr, nullptr, cls.hInstance, nullptr);
  ASSERT_NE(overlay, nullptr);
  const auto handle = static_cast<wm::shell::NativeWindow>(reinterpret_cast<intptr_t>(overlay));
  ASSERT_TRUE(wm::shell::set_always_on_top(handle, true));
  const int x = r.x + r.width / 2, y = r.y + r.height / 2;

  // Without the styles the overlay takes the click.
  overlay_clicks = 0;
  click_at(x, y);
  EXPECT_TRUE(pump_until([] { return overlay_clicks.load() > 0; }));
  EXPECT_EQ(ws.title(found->hwnd), std::optional<std::string>("Path of Exile 2"));

  ASSERT_TRUE(wm::shell::set_click_through(handle, true));
  const LONG_PTR style = GetWindowLongPtrW(overlay, GWL_EXSTYLE);
  EXPECT_EQ(style & (WS_EX_TRANSPARENT | WS_EX_LAYERED), WS_EX_TRANSPARENT | WS_EX_LAYERED);
  EXPECT_NE(GetWindowLongPtrW(overlay, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  overlay_clicks = 0;
  click_at(x, y);
  EXPECT_TRUE(pump_until(
      [&] { return ws.title(found->hwnd) == std::optional<std::string>("Path of Exile 2 - clicked"); }));
  EXPECT_EQ(overlay_clicks.load(), 0);

  ASSERT_TRUE(wm::shell::set_click_through(handle, false));
  EXPECT_EQ(GetWindowLongPtrW(overlay, GWL_EXSTYLE) & (WS_EX_TRANSPARENT | WS_EX_LAYERED), 0);
  DestroyWindow(overlay);
}

TEST(Win32WindowStyles, HidingFromCapturesAsksForTheRightAffinity) {
  static std::vector<std::pair<wm::shell::NativeWindow, uint32_t>> calls;
  calls.clear();
  const auto record = [](wm::shell::NativeWindow window, uint32_t affinity) -> int {
    calls.emplace_back(window, affinity);
    return 1;
  };
  EXPECT_TRUE(wm::shell::set_hidden_from_capture(42, true, record));
  EXPECT_TRUE(wm::shell::set_hidden_from_capture(42, false, record));
  EXPECT_EQ(calls, (std::vector<std::pair<wm::shell::NativeWindow, uint32_t>>{{42, 0x11}, {42, 0}}));
}

}  // namespace
