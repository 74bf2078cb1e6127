/*
 * Drives the global shortcut plugin through its calls with a fake back end in place of the
 * system's hot keys. FakeDesktop is the shared state: tests set which chords are taken or whether
 * a display exists, FakeBackend records grabs in it, and the plugin's listener is kept there so
 * that a test can play a key press. Presses travel from that listener through the plugin to
 * ChannelApp, which stores them for the checks. Everything runs synchronously, so no test has to
 * wait.
 */
#include "hotkeys/plugin_global_shortcut.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "shell/plugin_fakes.h"

namespace {

using namespace wm::shell;

// A desktop where some chords belong to another program.
struct FakeDesktop {
  // Chords in to_text form that the back end refuses, as if another program held them.
  std::set<std::string> taken;
  // Grab id to chord text for the grabs now held; the plugin chooses the ids.
  std::map<uint64_t, std::string> grabbed;
  // Empty until the plugin has opened a back end, so a test must register a chord before it calls
  // this.
  HotkeyBackend::Listener listener;
  int opened = 0;
  bool no_display = false;
};

// Refuses chords in the taken set and otherwise records the grab. It does not check for a chord
// that is already in grabbed, so refusing a repeat falls to the plugin.
class FakeBackend : public HotkeyBackend {
 public:
  explicit FakeBackend(FakeDesktop& d) : d_(d) {}
  Status grab(uint64_t id, const Accelerator& a) override {
    if (d_.taken.count(to_text(a))) return error_status(already_registered_text(to_text(a)));
    d_.grabbed[id] = to_text(a);
    return ok_status();
  }
  void release(uint64_t id) override { d_.grabbed.erase(id); }

 private:
  // A reference, because the desktop must stay readable by the test and outlive a back end the
  // plugin throws away.
  FakeDesktop& d_;
};

struct ChannelApp : fake::FakeApp {
  struct Sent {
    std::string label;
    uint64_t channel;
    json message;
  };
  std::vector<Sent> sent;
  void send_channel(const std::string& label, uint64_t channel, const json& message) override {
    sent.push_back({label, channel, message});
  }
};

// Builds the plugin with a factory that hands out FakeBackend objects, and offers short forms of
// its calls, made as the window "main".
class GlobalShortcuts : public ::testing::Test {
 protected:
  GlobalShortcuts() {
    // The factory runs when the plugin asks for a back end, not here, so a test can change desktop
    // first.
    plugin = make_global_shortcut_plugin_with([this](HotkeyBackend::Listener l) {
      using R = Result<std::shared_ptr<HotkeyBackend>>;
      if (desktop.no_display)
        return R::failure("global hot keys need an X11 display, and this session has none");
      // Counts successful openings only, as the display failure returns earlier.
      ++desktop.opened;
      desktop.listener = std::move(l);
      return R::success(std::make_shared<FakeBackend>(desktop));
    });
    plugin->start(app);
  }
  Answer call(const std::string& op, json args) {
    // Stays in place if the plugin never answers, so a missing answer shows up as a failure. The
    // callback writes to this local, so the answer must come before handle returns.
    Answer out = Answer::failure("no answer");
    Call c{"plugin:global-shortcut|" + op, std::move(args), false, "main", "main",
           [&](Answer a) { out = a; }};
    EXPECT_TRUE(plugin->handle(app, c));
    return out;
  }
  Answer reg(std::vector<std::string> shortcuts, uint64_t channel = 7) {
    return call("register", {{"shortcuts", shortcuts}, {"handler", {{"__channel__", channel}}}});
  }
  bool registered(const std::string& s) {
    Answer a = call("is_registered", {{"shortcut", s}});
    EXPECT_TRUE(a.ok) << a.error;
    // A failed answer gives false here without reading a value that may not be a boolean.
    return a.ok && a.value.get<bool>();
  }

  // Declared before the plugin and so destroyed after it; the back end and the listener refer to
  // these objects.
  FakeDesktop desktop;
  ChannelApp app;
  std::unique_ptr<Plugin> plugin;
};

TEST_F(GlobalShortcuts, RegistersAndSendsPressAndReleaseOnTheHandlerChannel) {
  ASSERT_TRUE(reg({"CommandOrControl+Shift+C"}, 42).ok);
  EXPECT_TRUE(registered("CommandOrControl+Shift+C"));
  EXPECT_FALSE(registered("CommandOrControl+Shift+H"));
  ASSERT_EQ(desktop.grabbed.size(), 1u);
  // The id is the plugin's choice, so it is read from the recorded grab, not assumed.
  const uint64_t id = desktop.grabbed.begin()->first;
  desktop.listener(id, HotkeyBackend::KeyState::Pressed);
  desktop.listener(id, HotkeyBackend::KeyState::Released);
  ASSERT_EQ(app.sent.size(), 2u);
  EXPECT_EQ(app.sent[0].label, "main");
  EXPECT_EQ(app.sent[0].channel, 42u);
  // Comparing the dumped text also fixes the order of the members: shortcut, id, state.
  EXPECT_EQ(app.sent[0].message.dump(), R"({"shortcut":"CommandOrControl+Shift+C","id":)" +
                                            std::to_string(id) + R"(,"state":"Pressed"})");
  EXPECT_EQ(app.sent[1].message["state"], "Released");

  ASSERT_TRUE(call("unregister", {{"shortcuts", {"CommandOrControl+Shift+C"}}}).ok);
  EXPECT_FALSE(registered("CommandOrControl+Shift+C"));
  EXPECT_TRUE(desktop.grabbed.empty());
  // An event can already be on its way when the grab is released. The plugin must drop an id it no
  // longer knows, so the count stays at 2.
  desktop.listener(id, HotkeyBackend::KeyState::Pressed);  // a late event of a released grab
  EXPECT_EQ(app.sent.size(), 2u);
  // Unregistering a chord that is not registered counts as success.
  EXPECT_TRUE(call("unregister", {{"shortcuts", {"CommandOrControl+Shift+C"}}}).ok);
}

// Two windows hold one chord each. A reload of one must silence its own channel and leave the
// other's alone.
TEST_F(GlobalShortcuts, APageThatLoadsAgainGetsNoPressUntilItRegistersAgain) {
  ASSERT_TRUE(reg({"CommandOrControl+Shift+C"}, 42).ok);
  Answer other = Answer::failure("no answer");
  // Built by hand because call() speaks for "main", and this registration must belong to another
  // window.
  Call c{"plugin:global-shortcut|register",
         {{"shortcuts", {"CommandOrControl+Shift+H"}}, {"handler", {{"__channel__", 5}}}},
         false,
         "widget-hud",
         "widget-hud",
         [&](Answer a) { other = a; }};
  ASSERT_TRUE(plugin->handle(app, c));
  ASSERT_TRUE(other.ok) << other.error;
  // Turns the id-to-text map around, so the grab ids can be looked up by chord.
  std::map<std::string, uint64_t> id;
  for (const auto& [grab, text] : desktop.grabbed) id[text] = grab;

  // The main window's page reloads: its new page may hand out channel 42 for something else.
  plugin->page_loading(app, "main");
  desktop.listener(id["CommandOrControl+Shift+C"], HotkeyBackend::KeyState::Pressed);
  desktop.listener(id["CommandOrControl+Shift+H"], HotkeyBackend::KeyState::Pressed);
  // Both chords were pressed, but just one message arrives: the one for the window that did not
  // reload.
  ASSERT_EQ(app.sent.size(), 1u);
  EXPECT_EQ(app.sent[0].label, "widget-hud");
  EXPECT_EQ(app.sent[0].channel, 5u);

  // The chord stays held for the program; the new page takes it back as the front end does.
  EXPECT_TRUE(registered("CommandOrControl+Shift+C"));
  ASSERT_TRUE(call("unregister", {{"shortcuts", {"CommandOrControl+Shift+C"}}}).ok);
  ASSERT_TRUE(reg({"CommandOrControl+Shift+C"}, 3).ok);
  // The grab is searched for by text again, since registering anew may have given it another id.
  for (const auto& [grab, text] : desktop.grabbed)
    if (text == "CommandOrControl+Shift+C") desktop.listener(grab, HotkeyBackend::KeyState::Pressed);
  ASSERT_EQ(app.sent.size(), 2u);
  EXPECT_EQ(app.sent[1].label, "main");
  EXPECT_EQ(app.sent[1].channel, 3u);
}

TEST_F(GlobalShortcuts, ATakenChordFailsAndASeveralChordCallRegistersAllOrNone) {
  // The free chord comes first in the call, so it is grabbed or about to be when the second one
  // fails; afterwards neither may remain.
  desktop.taken = {"CommandOrControl+Shift+H"};
  Answer a = reg({"CommandOrControl+Shift+C", "CommandOrControl+Shift+H"});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "HotKey already registered: CommandOrControl+Shift+H");
  EXPECT_FALSE(registered("CommandOrControl+Shift+C"));
  EXPECT_TRUE(desktop.grabbed.empty());

  ASSERT_TRUE(reg({"CommandOrControl+Shift+C"}).ok);
  // This chord is not in taken and the fake accepts repeats, so the refusal comes from the
  // plugin's own record.
  EXPECT_EQ(reg({"CommandOrControl+Shift+C"}).error, "HotKey already registered: CommandOrControl+Shift+C");
  EXPECT_EQ(desktop.grabbed.size(), 1u);
  // The failed call and the later ones all shared a single back end.
  EXPECT_EQ(desktop.opened, 1);
}

TEST_F(GlobalShortcuts, BadArgumentsAndNoDisplayAnswerClearErrors) {
  EXPECT_EQ(reg({"Ctrl+Shift+C"}).error, "invalid accelerator \"Ctrl+Shift+C\": \"Ctrl\" is not a modifier");
  EXPECT_EQ(call("register", {{"shortcuts", {"F7"}}}).error,
            "invalid args `handler` for command `register`: expected a channel");
  // A bare text is refused even when it is a valid accelerator; the argument must be an array.
  EXPECT_EQ(call("register", {{"shortcuts", "F7"}, {"handler", {{"__channel__", 1}}}}).error,
            "invalid args `shortcuts` for command `register`: expected an array of texts");
  EXPECT_EQ(call("is_registered", json::object()).error,
            "invalid args `shortcut` for command `is_registered`: expected a text");
  // One bad accelerator fails the whole call, although "F7" on its own would be accepted.
  EXPECT_FALSE(call("unregister", {{"shortcuts", {"F7", "Nope"}}}).ok);

  desktop.no_display = true;
  // Reaching this error shows that the calls above left no back end open, because an open one
  // would not ask for a display again.
  EXPECT_EQ(reg({"F7"}).error, "global hot keys need an X11 display, and this session has none");
  desktop.no_display = false;
  EXPECT_TRUE(reg({"F7"}).ok);  // a later call tries again
}

}  // namespace
