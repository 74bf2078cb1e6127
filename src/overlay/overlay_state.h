// The overlay's managed state: four fields, each behind its own lock. Readers copy a field out
// and release the lock before any window call; no two of these locks are ever held together.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "overlay/discovery.h"

namespace wm {

// A game window as the command channel knows it.
using GameRect = overlay::Rect;
using WindowInfo = overlay::WindowInfo;

class OverlayState {
 public:
  std::string active_game() const {
    std::lock_guard l(game_mutex_);
    return active_game_;
  }
  void set_active_game(std::string game) {
    std::lock_guard l(game_mutex_);
    active_game_ = std::move(game);
  }
  // Held by callers that must look for the game's window under the active-game lock.
  std::mutex& active_game_mutex() const { return game_mutex_; }
  const std::string& active_game_unlocked() const { return active_game_; }

  std::optional<int64_t> attached() const {
    std::lock_guard l(attached_mutex_);
    return attached_;
  }
  void set_attached(std::optional<int64_t> window) {
    std::lock_guard l(attached_mutex_);
    attached_ = window;
  }

  bool click_through() const {
    std::lock_guard l(click_mutex_);
    return click_through_;
  }
  void set_click_through(bool on) {
    std::lock_guard l(click_mutex_);
    click_through_ = on;
  }

  bool capture_hidden() const {
    std::lock_guard l(capture_mutex_);
    return capture_hidden_;
  }
  void set_capture_hidden(bool on) {
    std::lock_guard l(capture_mutex_);
    capture_hidden_ = on;
  }

 private:
  mutable std::mutex game_mutex_;
  std::string active_game_ = "poe2";
  mutable std::mutex attached_mutex_;
  std::optional<int64_t> attached_;
  mutable std::mutex click_mutex_;
  bool click_through_ = false;
  mutable std::mutex capture_mutex_;
  bool capture_hidden_ = false;
};

}  // namespace wm
