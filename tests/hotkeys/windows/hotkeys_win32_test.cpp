/*
 * Tests the Windows hot key back end on the real desktop by sending keys and waiting for what the
 * listener reports. Events collects the reported ids and states under a mutex, so the test thread
 * can wait for a count and then compare a copy. One test follows a chord from grab to release, the
 * other lets two back ends compete for the same chord.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "hotkeys/plugin_global_shortcut.h"
#include "windows/sent_input.h"

namespace {

using wm::shell::HotkeyBackend;
using wm::test::send_keys;
using KeyState = HotkeyBackend::KeyState;

// What the back end reports, awaited one by one.
class Events {
 public:
  // The returned function keeps a pointer to this object, so Events must outlive the back end; the
  // tests declare it first.
  HotkeyBackend::Listener listener() {
    return [this](uint64_t id, KeyState state) {
      std::lock_guard lock(mutex_);
      events_.emplace_back(id, state);
      changed_.notify_all();
    };
  }
  // Counts from the start, not from the last wait: a later wait must ask for the running total.
  // False means 30 s went by.
  bool wait_for_count(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return events_.size() >= count; });
  }
  std::vector<std::pair<uint64_t, KeyState>> seen() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<uint64_t, KeyState>> events_;
};

// Only for texts that parse, since the optional is dereferenced without a check.
wm::shell::Accelerator chord(const char* text) { return *wm::shell::parse_accelerator(text).accelerator; }

TEST(Win32Hotkeys, AChordSentToTheDesktopIsPressedThenReleased) {
  Events events;
  auto backend = wm::shell::open_platform_hotkeys(events.listener());
  ASSERT_TRUE(backend.ok()) << backend.error;
  ASSERT_TRUE((*backend.value)->grab(7, chord("CommandOrControl+Shift+F9")).ok());

  send_keys({VK_CONTROL, VK_SHIFT, VK_F9}, false);
  // The press must be reported before the keys go up, which shows that it does not depend on the
  // release.
  ASSERT_TRUE(events.wait_for_count(1));
  send_keys({VK_F9, VK_SHIFT, VK_CONTROL}, true);
  ASSERT_TRUE(events.wait_for_count(2));
  EXPECT_EQ(events.seen(),
            (std::vector<std::pair<uint64_t, KeyState>>{{7, KeyState::Pressed}, {7, KeyState::Released}}));

  // Once released, the chord reaches nobody here.
  (*backend.value)->release(7);
  // A second chord acts as a marker: once its events arrive, those of the earlier F9 tap would
  // have arrived too.
  ASSERT_TRUE((*backend.value)->grab(8, chord("CommandOrControl+Shift+F10")).ok());
  send_keys({VK_CONTROL, VK_SHIFT, VK_F9}, false);
  send_keys({VK_F9, VK_SHIFT, VK_CONTROL}, true);
  send_keys({VK_CONTROL, VK_SHIFT, VK_F10}, false);
  send_keys({VK_F10, VK_SHIFT, VK_CONTROL}, true);
  // Two events from before plus two for F10 make four. If F9 were still delivered, it would take
  // index 2, and the check below would see id 7.
  ASSERT_TRUE(events.wait_for_count(4));
  const auto seen = events.seen();
  EXPECT_EQ(seen[2], (std::pair<uint64_t, KeyState>{8, KeyState::Pressed}));
}

TEST(Win32Hotkeys, AChordHeldElsewhereIsAlreadyRegistered) {
  Events first_events, second_events;
  auto first = wm::shell::open_platform_hotkeys(first_events.listener());
  auto second = wm::shell::open_platform_hotkeys(second_events.listener());
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE((*first.value)->grab(1, chord("Alt+F11")).ok());
  // Both back ends use id 1 without a clash, so the refusal is about the chord, not the id.
  const auto refused = (*second.value)->grab(1, chord("Alt+F11"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error, "HotKey already registered: Alt+F11");
  (*first.value)->release(1);
  // Succeeds only because the first back end has given the chord up.
  EXPECT_TRUE((*second.value)->grab(1, chord("Alt+F11")).ok());
}

}  // namespace
