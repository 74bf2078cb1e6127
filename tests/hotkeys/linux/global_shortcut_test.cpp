// The X11 hot keys against a real X server, with another X client competing for the chords.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "hotkeys/plugin_global_shortcut.h"
#include "shell/gtk/keyboard_lock.h"
#include "shell/plugin_app.h"
#include "shell/plugin_fakes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace {

using namespace wm::shell;
using namespace std::chrono_literals;

// Another program on the same display. Its grabs are checked with its own error trap.
class OtherClient {
 public:
  OtherClient() : d(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (d) XCloseDisplay(d);
  }
  // True when the server gave it the grab of the chord (no lock keys).
  bool grab(KeySym sym, unsigned mods) {
    // XGrabKey returns before the server has judged the request, and a refusal arrives later as an
    // X error. The sync forces that answer in while the counting handler is installed; restoring
    // the old handler first would send the error there instead.
    errors = 0;
    XErrorHandler previous = XSetErrorHandler(&OtherClient::on_error);
    XGrabKey(d, XKeysymToKeycode(d, sym), mods, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    XSetErrorHandler(previous);
    return errors == 0;
  }
  void ungrab(KeySym sym, unsigned mods) {
    XUngrabKey(d, XKeysymToKeycode(d, sym), mods, DefaultRootWindow(d));
    XSync(d, False);
  }
  // Public because the tests also use this connection for fake keys and for the Num Lock state.
  Display* d;

 private:
  // Replaces Xlib's default handler, which ends the process on an error such as a refused grab.
  static int on_error(Display*, XErrorEvent*) {
    ++errors;
    return 0;
  }
  // Static because Xlib takes a plain function pointer with no user data.
  static inline int errors = 0;
};

// Records channel messages as "channel:shortcut:state", for example "5:Alt+F9:Pressed", and lets a
// test wait for a number of them. The mutex guards states, since messages may arrive on another
// thread than the test's.
struct ChannelApp : fake::FakeApp {
  void send_channel(const std::string&, uint64_t channel, const json& message) override {
    std::lock_guard lock(mutex);
    states.push_back(std::to_string(channel) + ":" + message["shortcut"].get<std::string>() + ":" +
                     message["state"].get<std::string>());
    changed.notify_all();
  }
  bool wait_for(size_t n) {
    std::unique_lock lock(mutex);
    // The predicate is checked before waiting too, so messages that came earlier still count.
    // False means that fewer than n arrived in 20 s.
    return changed.wait_for(lock, 20s, [&] { return states.size() >= n; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> states;
};

// Runs the real plugin on the platform's own back end, next to a competing client on the same
// display.
class X11GlobalShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(other.d, nullptr) << "no X display";
    plugin = make_global_shortcut_plugin();
    plugin->start(app);
  }
  // Works only for operations that answer before handle returns: the callback writes to a local
  // variable. If no answer comes, the preset "no answer" failure is returned.
  Answer call(const std::string& op, json args) {
    Answer out = Answer::failure("no answer");
    Call c{"plugin:global-shortcut|" + op, std::move(args), false, "main", "main",
           [&](Answer a) { out = a; }};
    EXPECT_TRUE(plugin->handle(app, c));
    return out;
  }
  Answer reg(const std::string& s) {
    return call("register", {{"shortcuts", {s}}, {"handler", {{"__channel__", 5}}}});
  }

  // Members are destroyed in reverse order, so the plugin goes first, while the app it was started
  // with still exists.
  OtherClient other;
  ChannelApp app;
  std::unique_ptr<Plugin> plugin;
};

TEST_F(X11GlobalShortcuts, AChordHeldByAnotherClientIsAlreadyRegisteredAndUnregisterGivesItBack) {
  // With the chord taken first by the other client, the plugin's own grab must be the one that
  // fails.
  ASSERT_TRUE(other.grab(XK_k, ControlMask | ShiftMask));
  EXPECT_EQ(reg("CommandOrControl+Shift+K").error, "HotKey already registered: CommandOrControl+Shift+K");
  EXPECT_FALSE(call("is_registered", {{"shortcut", "CommandOrControl+Shift+K"}}).value.get<bool>());
  other.ungrab(XK_k, ControlMask | ShiftMask);

  // The refused call left no partial grab behind: it can be taken now, and then nobody else can.
  ASSERT_TRUE(reg("CommandOrControl+Shift+K").ok);
  EXPECT_FALSE(other.grab(XK_k, ControlMask | ShiftMask));
  // X matches the modifier state of a key grab exactly, so a chord with Caps Lock on is a separate
  // grab that the plugin must hold as well.
  EXPECT_FALSE(other.grab(XK_k, ControlMask | ShiftMask | LockMask));  // Caps Lock variant too

  ASSERT_TRUE(call("unregister", {{"shortcuts", {"CommandOrControl+Shift+K"}}}).ok);
  // The other client can take the chord only if unregister has really released it on the server.
  EXPECT_TRUE(other.grab(XK_k, ControlMask | ShiftMask));
  other.ungrab(XK_k, ControlMask | ShiftMask);
}

TEST_F(X11GlobalShortcuts, PressAndReleaseReachTheChannelWithNumLockOn) {
  wm::shell::testing::KeyboardLock keyboard_turn;
  ASSERT_TRUE(reg("CommandOrControl+Shift+J").ok);
  ASSERT_TRUE(reg("Alt+F9").ok);
  int opcode, event, error, major = XkbMajorVersion, minor = XkbMinorVersion;
  ASSERT_TRUE(XkbQueryExtension(other.d, &opcode, &event, &error, &major, &minor));
  // The modifier bit of Num Lock depends on the keyboard mapping, so it is looked up; 0 would mean
  // that no modifier carries it.
  const unsigned num = XkbKeysymToModifiers(other.d, XK_Num_Lock);
  ASSERT_NE(num, 0u);
  // With Num Lock locked, the key events carry an extra modifier bit, and a grab of the bare chord
  // alone would miss them.
  XkbLockModifiers(other.d, XkbUseCoreKbd, num, num);
  XSync(other.d, False);

  // Presses the keys in the given order and releases them in reverse, so the modifiers surround
  // the main key.
  auto tap = [&](std::vector<KeySym> keys) {
    for (KeySym k : keys) XTestFakeKeyEvent(other.d, XKeysymToKeycode(other.d, k), True, CurrentTime);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
      XTestFakeKeyEvent(other.d, XKeysymToKeycode(other.d, *k), False, CurrentTime);
    XSync(other.d, False);
  };
  tap({XK_Control_L, XK_Shift_L, XK_j});
  ASSERT_TRUE(app.wait_for(2));
  // If this tap were taken for the chord, its events would stand between the J and F9 entries and
  // break the exact comparison at the end.
  tap({XK_j});  // without the modifiers: not the chord
  tap({XK_Alt_L, XK_F9});
  ASSERT_TRUE(app.wait_for(4));

  // The lock state belongs to the server and outlasts this test, so it is switched off again.
  XkbLockModifiers(other.d, XkbUseCoreKbd, num, 0);
  XSync(other.d, False);
  // The comparison reads states directly, so it needs the lock that send_channel takes.
  std::lock_guard lock(app.mutex);
  EXPECT_EQ(app.states, (std::vector<std::string>{"5:CommandOrControl+Shift+J:Pressed",
                                                  "5:CommandOrControl+Shift+J:Released", "5:Alt+F9:Pressed",
                                                  "5:Alt+F9:Released"}));
}

TEST(X11GlobalShortcutsDisplay, ASessionWithoutADisplayAnswersAClearError) {
  const char* saved = std::getenv("DISPLAY");
  // Copied before unsetenv, because the pointer from getenv may no longer be valid once the
  // environment changes.
  const std::string display = saved ? saved : "";
  unsetenv("DISPLAY");
  auto made = open_platform_hotkeys([](uint64_t, HotkeyBackend::KeyState) {});
  // Put back before the checks, so the variable is restored whatever they find.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  EXPECT_FALSE(made.ok());
  EXPECT_EQ(made.error, "global hot keys need an X11 display, and this session has none");
}

}  // namespace
