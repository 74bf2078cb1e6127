// The keyboard observer on a real display: chords typed with XTest while the fake game is the
// active window fire once; nothing fires while another window is active.
// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "overlay/discovery.h"
#include "overlay/linux/fake_game.h"
#include "overlay/linux/x11_observer.h"
#include "overlay/linux/x11_window_system.h"

namespace {

using namespace wm::overlay;
using wm::testing::DesktopLock;
using wm::testing::eventually;
using wm::testing::FakeGame;
using wm::testing::FakeGameOptions;

class Typist {
 public:
  Typist() : d_(XOpenDisplay(nullptr)) {}
  ~Typist() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  void press(KeySym ks) { key(ks, True); }
  void release(KeySym ks) { key(ks, False); }
  void chord(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) press(k);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) release(*it);
  }
  Display* display() const { return d_; }
  KeyCode code_of(KeySym ks) { return XKeysymToKeycode(d_, ks); }
  void tap_code(KeyCode code) {
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    XSync(d_, False);
  }
  // Toggles Num Lock until the server's lock state says `on`.
  void set_num_lock(bool on) {
    const unsigned int mask = XkbKeysymToModifiers(d_, XK_Num_Lock);
    XkbStateRec state{};
    XkbGetState(d_, XkbUseCoreKbd, &state);
    if (((state.locked_mods & mask) != 0) != on) chord({XK_Num_Lock});
  }

 private:
  void key(KeySym ks, Bool down) {
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, ks), down, CurrentTime);
    XSync(d_, False);
  }
  Display* d_;
};

class ObserverX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ws = open_x11_window_system();
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(typist.ok());
    engine.set_callback([this] { ++fired; });
    observer = X11KeyObserver::start(engine);
    ASSERT_NE(observer, nullptr) << "no XInput2";
  }
  void activate(unsigned long window) {
    ASSERT_TRUE(focus_window(*ws, static_cast<WindowHandle>(window)));
    // The observer follows the active window from the manager's property changes; once it has
    // seen this one, it has also seen every key typed before.
    ASSERT_TRUE(eventually([&] { return observer->active_window() == static_cast<WindowHandle>(window); }));
  }
  DesktopLock lock;
  std::unique_ptr<WindowSystem> ws;
  Typist typist;
  ChordEngine engine;
  std::atomic<int> fired{0};
  std::unique_ptr<X11KeyObserver> observer;
};

TEST_F(ObserverX11, AChordFiresOnceWhileTheGameIsActiveAndNeverOtherwise) {
  FakeGame game;
  FakeGameOptions other_options;
  other_options.title = "Notes";
  other_options.argv0 = "notes";
  other_options.args = {};
  other_options.geometry = "400,300,300,200";
  FakeGame other(other_options);
  ASSERT_NE(game.window(), 0u);
  ASSERT_NE(other.window(), 0u);

  const KeyChord ctrl_k{'K', true, false, false};
  const KeyChord sentinel{'J', false, false, false};  // typed last: once it fired, all before it was seen
  engine.set_chords({ctrl_k, sentinel});
  engine.set_target(static_cast<WindowHandle>(game.window()));

  activate(game.window());
  typist.chord({XK_Control_L, XK_k});
  typist.chord({XK_Control_L, XK_Shift_L, XK_k});  // not the chord: modifiers match exactly
  // A held key repeats its press without a release in between: still one chord.
  typist.press(XK_Control_L);
  typist.press(XK_k);
  typist.press(XK_k);
  typist.release(XK_k);
  typist.release(XK_Control_L);
  typist.chord({XK_j});
  ASSERT_TRUE(eventually([&] { return fired.load() >= 3; }));
  EXPECT_EQ(fired.load(), 3);  // Ctrl+K, held Ctrl+K once, J

  activate(other.window());
  typist.chord({XK_Control_L, XK_k});
  typist.chord({XK_j});
  activate(game.window());
  EXPECT_EQ(fired.load(), 3);

  // The game's keys were observed, never taken: its window still got them.
  EXPECT_TRUE(is_window_alive(*ws, static_cast<WindowHandle>(game.window())));
}

TEST_F(ObserverX11, NothingFiresWithNothingAttached) {
  FakeGame game;
  FakeGameOptions other_options;
  other_options.title = "Notes";
  other_options.argv0 = "notes";
  other_options.args = {};
  FakeGame other(other_options);
  ASSERT_NE(game.window(), 0u);
  ASSERT_NE(other.window(), 0u);
  engine.set_chords({{'J', false, false, false}});
  activate(game.window());
  typist.chord({XK_j});
  // A round of activations: once the observer has seen it, it has seen the keys before it.
  activate(other.window());
  activate(game.window());
  EXPECT_EQ(fired.load(), 0);
  engine.set_target(static_cast<WindowHandle>(game.window()));
  typist.chord({XK_j});
  ASSERT_TRUE(eventually([&] { return fired.load() >= 1; }));
  EXPECT_EQ(fired.load(), 1);
}

// A window manager's Alt+Tab switcher grabs the keyboard while Alt is down: the release of Alt
// during that grab still reaches the observer, so a chord without Alt fires afterwards.
TEST_F(ObserverX11, AReleaseDuringAnotherClientsGrabIsSeen) {
  FakeGame game;
  ASSERT_NE(game.window(), 0u);
  engine.set_chords({{'J', false, false, false}});
  engine.set_target(static_cast<WindowHandle>(game.window()));
  activate(game.window());
  typist.press(XK_Alt_L);
  Display* switcher = XOpenDisplay(nullptr);
  ASSERT_NE(switcher, nullptr);
  ASSERT_EQ(
      XGrabKeyboard(switcher, DefaultRootWindow(switcher), False, GrabModeAsync, GrabModeAsync, CurrentTime),
      GrabSuccess);
  XSync(switcher, False);
  typist.release(XK_Alt_L);
  XUngrabKeyboard(switcher, CurrentTime);
  XSync(switcher, False);
  XCloseDisplay(switcher);
  typist.chord({XK_j});
  typist.chord({XK_j});
  ASSERT_TRUE(eventually([&] { return fired.load() >= 2; }));
  EXPECT_EQ(fired.load(), 2);
}

// Changes the symbols of a few keys for one test and puts the old ones back.
class KeyMapping {
 public:
  explicit KeyMapping(Display* d) : d_(d) {}
  ~KeyMapping() {
    for (auto& [code, syms] : saved_)
      XChangeKeyboardMapping(d_, code, static_cast<int>(syms.size()), syms.data(), 1);
    XSync(d_, False);
  }
  void set(KeyCode code, std::vector<KeySym> syms) {
    int per = 0;
    KeySym* old = XGetKeyboardMapping(d_, code, 1, &per);
    saved_.emplace_back(code, std::vector<KeySym>(old, old + per));
    XFree(old);
    XChangeKeyboardMapping(d_, code, static_cast<int>(syms.size()), syms.data(), 1);
    XSync(d_, False);
  }

 private:
  Display* d_;
  std::vector<std::pair<KeyCode, std::vector<KeySym>>> saved_;
};

// Windows names the digit row '1' to '0' whatever the layout; on a French one its unshifted
// symbols are & é " ' ( - è _ ç à and the digits are shifted.
TEST_F(ObserverX11, TheDigitRowNamesItsDigitsOnAFrenchLayout) {
  FakeGame game;
  ASSERT_NE(game.window(), 0u);
  const KeyCode one = typist.code_of(XK_1), six = typist.code_of(XK_6);
  ASSERT_NE(one, 0);
  ASSERT_NE(six, 0);
  KeyMapping french(typist.display());
  french.set(one, {XK_ampersand, XK_1});
  french.set(six, {XK_minus, XK_6});
  engine.set_chords({{'1', false, false, false}, {'6', false, false, false}});
  engine.set_target(static_cast<WindowHandle>(game.window()));
  activate(game.window());
  typist.tap_code(one);
  typist.tap_code(six);
  ASSERT_TRUE(eventually([&] { return fired.load() >= 2; }));
  EXPECT_EQ(fired.load(), 2);
}

// A number-pad key is its digit with Num Lock on and its navigation key with it off.
TEST_F(ObserverX11, TheNumberPadFollowsNumLock) {
  FakeGame game;
  ASSERT_NE(game.window(), 0u);
  engine.set_target(static_cast<WindowHandle>(game.window()));
  activate(game.window());
  typist.set_num_lock(false);
  engine.set_chords({{0x24, false, false, false}});  // Home
  typist.chord({XK_KP_Home});
  ASSERT_TRUE(eventually([&] { return fired.load() >= 1; }));
  typist.set_num_lock(true);
  engine.set_chords({{0x67, false, false, false}});  // the keypad's 7
  typist.chord({XK_KP_Home});
  const bool fired_twice = eventually([&] { return fired.load() >= 2; });
  typist.set_num_lock(false);
  ASSERT_TRUE(fired_twice);
  EXPECT_EQ(fired.load(), 2);
}

}  // namespace
