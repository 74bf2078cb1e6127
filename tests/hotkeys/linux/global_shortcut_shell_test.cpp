// A page of the real shell registers a hot key and gets its presses on its channel.
#include <gtest/gtest.h>

#include "shell/gtk/keyboard_lock.h"
#include "shell/gtk/shell_harness.h"
#include "shell/plugin_app.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace wm::shell::testing {
namespace {

// The page reports what its three calls answered, and that report makes the test type the chord.
// The presses then come back through the page's deliver function as further reports, and the
// second one ends the shell.
TEST_F(ShellTest, APageRegistersAHotKeyAndItsChannelGetsPressAndRelease) {
  // Lives until the end of the test, so it covers the whole time in which fake keys are sent.
  KeyboardLock keyboard_turn;
  assets_->html("/", test_page(R"(
    window.__WICKMERE_BRIDGE__ = { deliver(m) { report({delivered: m}); } };
    await call('plugin:event|ready', {});
    const accel = 'CommandOrControl+Shift+Alt+P';
    const r = await call('plugin:global-shortcut|register', {shortcuts: [accel], handler: {__channel__: 9}});
    const again = await call('plugin:global-shortcut|register', {shortcuts: [accel], handler: {__channel__: 10}});
    const is = await call('plugin:global-shortcut|is_registered', {shortcut: accel});
    await report({registered: [r, again, is]});)"));
  plugins_.push_back(make_global_shortcut_plugin());

  // A separate connection sends the keys, so they reach the shell through the X server like real
  // typing.
  Display* keyboard = XOpenDisplay(nullptr);
  ASSERT_NE(keyboard, nullptr);
  // Picks the channel messages out of the reports, which also hold the registration answers.
  auto delivered = [&] {
    std::vector<json> out;
    for (const auto& r : reports)
      if (r.value.is_object() && r.value.contains("delivered")) out.push_back(r.value["delivered"]);
    return out;
  };
  on_report = [&](App& app) {
    const json& last = reports.back().value;
    if (last.is_object() && last.contains("registered")) {
      // Modifiers go down before P, since the chord counts only if they are held when the key is
      // pressed.
      for (KeySym k : {XK_Control_L, XK_Shift_L, XK_Alt_L, XK_p})
        XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, k), True, CurrentTime);
      for (KeySym k : {XK_p, XK_Alt_L, XK_Shift_L, XK_Control_L})
        XTestFakeKeyEvent(keyboard, XKeysymToKeycode(keyboard, k), False, CurrentTime);
      // Xlib buffers requests; without the sync the fake keys could stay unsent while the shell
      // waits for them.
      XSync(keyboard, False);
    }
    // One press and one release make two deliveries, and exit code 0 is what the test checks
    // later.
    if (delivered().size() >= 2) app.exit(0);
  };
  const int code = run_shell(
      [](App& app) -> std::optional<std::string> {
        return app.create_window(options("main")).ok() ? std::nullopt : std::optional<std::string>("no main");
      },
      {});
  XCloseDisplay(keyboard);
  ASSERT_EQ(code, 0);
  // Index 0 is certain to be the registration report, because no key is sent before it arrives.
  const json registered = reports[0].value["registered"];
  EXPECT_EQ(registered[0], json({{"ok", nullptr}}));
  // The second registration names channel 10 but is refused, so the presses must still arrive on
  // channel 9.
  EXPECT_EQ(registered[1], json({{"error", "HotKey already registered: CommandOrControl+Shift+Alt+P"}}));
  EXPECT_EQ(registered[2], json({{"ok", true}}));
  auto got = delivered();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["kind"], "channel");
  EXPECT_EQ(got[0]["id"], 9);
  EXPECT_EQ(got[0]["message"]["state"], "Pressed");
  EXPECT_EQ(got[0]["message"]["shortcut"], "CommandOrControl+Shift+Alt+P");
  EXPECT_EQ(got[1]["message"]["state"], "Released");
}

}  // namespace
}  // namespace wm::shell::testing
