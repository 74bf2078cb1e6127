// Trigger chords: which key combinations raise the overlay's trigger while the attached game
// window is in front. The engine is fed key presses and releases by a platform observer (X11
// raw key events here, a low-level keyboard hook on Windows) and never consumes a key.
//
// Keys are Windows virtual-key codes, whatever the platform: the chords the front end sends are
// written in them. Key codes are never logged, stored or emitted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "overlay/window_system.h"

namespace wm::overlay {

struct KeyChord {
  uint32_t vk = 0;
  bool ctrl = false, shift = false, alt = false;
  bool operator==(const KeyChord&) const = default;
};

// Shift, Control, Alt, the Windows keys and their left and right forms: never a chord's key.
bool is_modifier_key(uint32_t vk);

class ChordEngine {
 public:
  using Callback = std::function<void()>;

  void set_chords(std::vector<KeyChord> chords);  // replaces the whole list
  std::vector<KeyChord> chords() const;
  void set_target(WindowHandle window) { target_.store(window); }  // 0 clears it
  WindowHandle target() const { return target_.load(); }
  void set_callback(Callback callback);

  // A key went down while `foreground` was the active window; true when a chord fired. Runs on
  // the observer's thread and never waits for a lock: a busy list skips this press.
  bool key_down(uint32_t vk, WindowHandle foreground);
  void key_up(uint32_t vk);
  // Everything released (the observer lost track, e.g. after a reconnect).
  void release_all();
  // The keys held down now, as the platform reports them, replace the ones seen going down.
  void resync(std::vector<uint32_t> down);

 private:
  mutable std::mutex chords_mutex_;
  std::vector<KeyChord> chords_;
  std::mutex down_mutex_;
  std::vector<uint32_t> down_;
  std::atomic<WindowHandle> target_{0};
  std::mutex callback_mutex_;
  Callback callback_;
};

// The process-wide engine and observer.
ChordEngine& trigger_engine();

// Stores the callback and starts the keyboard observer on its own thread, once per process;
// later calls drop their callback. Without a display the observer never starts and no chord
// ever fires.
void start_keyboard_hook(std::function<void()> callback);
void set_trigger_chords(std::vector<KeyChord> chords);
void set_hook_foreground_target(WindowHandle window);

}  // namespace wm::overlay
