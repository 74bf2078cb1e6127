// Global shortcuts as the page registers them ("plugin:global-shortcut|register" with a channel):
// a chord sent as input reports "Pressed" and then "Released" on the page's channel, and a chord
// that another window holds is refused as already registered.
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "end_to_end/end_to_end.h"
#include "hotkeys/plugin_global_shortcut.h"
#include "sent_input.h"

namespace wm::end_to_end {
namespace {

using test::send_keys;

struct ChannelMessage {
  std::string label;
  uint64_t channel = 0;
  json message;
};

// The mock shell, keeping what its plug-ins send on the pages' channels.
class ChannelApp : public shell::mock::MockApp {
 public:
  using MockApp::MockApp;
  // The lock lets a message arrive from another thread while the test's thread polls sent().
  void send_channel(const std::string& label, uint64_t channel_id, const json& message) override {
    std::lock_guard lock(mutex_);
    sent_.push_back({label, channel_id, message});
  }
  // Returns a copy made under the lock, so the caller can index it while more messages come in.
  std::vector<ChannelMessage> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ChannelMessage> sent_;
};

// Runs the plug-in over the platform's own shortcuts, so its registrations are system-wide and
// compete with those of other windows. The tests unregister what they registered.
class EndToEndHotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = shell::make_global_shortcut_plugin_with(shell::open_platform_hotkeys);
    host_.app().add_plugin(plugin_);
    // start returns an error text on failure, so an empty optional means it worked.
    ASSERT_EQ(plugin_->start(host_.app()), std::nullopt);
  }
  Answer call(const std::string& op, json args) {
    return host_.call("plugin:global-shortcut|" + op, std::move(args));
  }

  Scratch config_{L"hotkeys"};
  // No commands are registered, because the calls here go to the plug-in. The lambda captures
  // nothing and so converts to the function pointer that Host takes.
  Host<ChannelApp> host_{config_.path(), [](CommandTable&) {}};
  std::shared_ptr<shell::Plugin> plugin_;
};

TEST_F(EndToEndHotkeys, AChordSentAsInputIsPressedThenReleasedOnThePagesChannel) {
  const Answer registered =
      call("register", {{"shortcuts", {"CommandOrControl+Shift+F8"}}, {"handler", {{"__channel__", 5}}}});
  ASSERT_TRUE(registered.ok) << registered.error;
  EXPECT_EQ(call("is_registered", {{"shortcut", "CommandOrControl+Shift+F8"}}).value, true);

  // Modifiers go down before F8, since a chord counts when its key is pressed with them already
  // held. The release waits for the first message, so the two reports cannot be confused.
  send_keys({VK_CONTROL, VK_SHIFT, VK_F8}, false);
  ASSERT_TRUE(wait_until([&] { return host_.app().sent().size() >= 1; }));
  send_keys({VK_F8, VK_SHIFT, VK_CONTROL}, true);
  ASSERT_TRUE(wait_until([&] { return host_.app().sent().size() >= 2; }));
  const auto sent = host_.app().sent();
  // The waits accept two or more messages; this exact count makes a repeated "Pressed" fail the
  // test.
  ASSERT_EQ(sent.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].label, "main");
    EXPECT_EQ(sent[i].channel, 5u);
    EXPECT_EQ(sent[i].message["shortcut"], "CommandOrControl+Shift+F8");
    EXPECT_EQ(sent[i].message["state"], i == 0 ? "Pressed" : "Released");
  }
  ASSERT_TRUE(call("unregister", {{"shortcuts", {"CommandOrControl+Shift+F8"}}}).ok);
  EXPECT_EQ(call("is_registered", {{"shortcut", "CommandOrControl+Shift+F8"}}).value, false);
}

TEST_F(EndToEndHotkeys, AChordAnotherWindowHoldsIsAlreadyRegistered) {
  // Held by a window of its own, as another program would hold it.
  const HWND other = CreateWindowExW(0, L"STATIC", L"other", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  // The system gives a chord to one holder at a time. The id 1 has a meaning only together with
  // this window.
  ASSERT_TRUE(RegisterHotKey(other, 1, MOD_ALT | MOD_NOREPEAT, VK_F11));
  // The free chord stands first in the list, so a plug-in working through it in order has already
  // taken Shift+F12 when Alt+F11 is refused, and must give it back.
  const Answer refused =
      call("register", {{"shortcuts", {"Shift+F12", "Alt+F11"}}, {"handler", {{"__channel__", 1}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "HotKey already registered: Alt+F11");
  EXPECT_EQ(call("is_registered", {{"shortcut", "Shift+F12"}}).value, false) << "all of the list or none";

  // Must run on the thread that registered the chord. Registering Alt+F11 afterwards shows that
  // the earlier refusal came from the other window and left nothing behind.
  UnregisterHotKey(other, 1);
  DestroyWindow(other);
  EXPECT_TRUE(call("register", {{"shortcuts", {"Alt+F11"}}, {"handler", {{"__channel__", 1}}}}).ok);
  EXPECT_TRUE(call("unregister", {{"shortcuts", {"Alt+F11"}}}).ok);
}

}  // namespace
}  // namespace wm::end_to_end
