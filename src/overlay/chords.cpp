/*
 * Matches key presses against the configured chords and calls the callback when one fits while the
 * target window is in front. key_down and key_up maintain the set of held keys, from which the
 * modifiers are worked out. The chords, the held keys and the callback each have their own mutex,
 * so settings can change on other threads while keys arrive.
 */
#include "overlay/chords.h"

#include <algorithm>

namespace wm::overlay {
namespace {

constexpr uint32_t kShift = 0x10, kControl = 0x11, kMenu = 0x12;
constexpr uint32_t kLShift = 0xA0, kRShift = 0xA1, kLControl = 0xA2, kRControl = 0xA3, kLMenu = 0xA4,
                   kRMenu = 0xA5;

// A modifier may be reported by its general code or by its left or right one; each of them counts
// as held.
bool held(const std::vector<uint32_t>& down, uint32_t generic, uint32_t left, uint32_t right) {
  return std::any_of(down.begin(), down.end(),
                     [&](uint32_t k) { return k == generic || k == left || k == right; });
}

}  // namespace

bool is_modifier_key(uint32_t vk) {
  return (vk >= 0x10 && vk <= 0x12) || vk == 0x5B || vk == 0x5C || (vk >= 0xA0 && vk <= 0xA5);
}

void ChordEngine::set_chords(std::vector<KeyChord> chords) {
  std::lock_guard lock(chords_mutex_);
  chords_ = std::move(chords);
}

std::vector<KeyChord> ChordEngine::chords() const {
  std::lock_guard lock(chords_mutex_);
  return chords_;
}

void ChordEngine::set_callback(Callback callback) {
  std::lock_guard lock(callback_mutex_);
  callback_ = std::move(callback);
}

bool ChordEngine::key_down(uint32_t vk, WindowHandle foreground) {
  bool ctrl = false, shift = false, alt = false;
  {
    std::unique_lock lock(down_mutex_, std::try_to_lock);
    if (lock.owns_lock()) {
      // A held key fires at most once: its repeats stop here until key_up, release_all or resync
      // removes it from the set.
      if (std::find(down_.begin(), down_.end(), vk) != down_.end()) return false;  // auto-repeat
      down_.push_back(vk);
      // This observer sees no key state of its own: the modifiers are the ones it saw go down.
      ctrl = held(down_, kControl, kLControl, kRControl);
      shift = held(down_, kShift, kLShift, kRShift);
      alt = held(down_, kMenu, kLMenu, kRMenu);
    } else {
      return false;  // without the held set the modifiers are unknown: better no match than a wrong one
    }
  }
  // Comes after the key was recorded, so that the next ordinary key sees this modifier as held.
  if (is_modifier_key(vk)) return false;
  const WindowHandle target = target_.load();
  if (target == 0 || target != foreground) return false;

  std::unique_lock lock(chords_mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  // The modifiers must agree exactly: a chord of Ctrl and a key does not fire while Shift is held
  // as well.
  const bool match = std::any_of(chords_.begin(), chords_.end(), [&](const KeyChord& c) {
    return c.vk == vk && c.ctrl == ctrl && c.shift == shift && c.alt == alt;
  });
  if (!match) return false;
  // The copy frees callback_mutex_ before the call, so the callback may use set_callback.
  // chords_mutex_ is still held, so it must not call set_chords or chords.
  Callback callback;
  {
    std::lock_guard cb(callback_mutex_);
    callback = callback_;
  }
  if (callback) callback();
  return true;
}

void ChordEngine::key_up(uint32_t vk) {
  std::unique_lock lock(down_mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  // Removes every entry of the key, since a list given to resync may hold duplicates.
  std::erase(down_, vk);
}

void ChordEngine::release_all() {
  std::lock_guard lock(down_mutex_);
  down_.clear();
}

void ChordEngine::resync(std::vector<uint32_t> down) {
  std::lock_guard lock(down_mutex_);
  down_ = std::move(down);
}

ChordEngine& trigger_engine() {
  static ChordEngine engine;
  return engine;
}

void set_trigger_chords(std::vector<KeyChord> chords) { trigger_engine().set_chords(std::move(chords)); }
void set_hook_foreground_target(WindowHandle window) { trigger_engine().set_target(window); }

}  // namespace wm::overlay
