// The keyboard observer on a real display: chords typed with XTest while the fake game is the
// active window fire once; nothing fires while another window is active.
// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
