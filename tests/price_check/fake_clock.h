// A clock for the pacing tests: time moves only when someone sleeps, so a test of minutes of
// pacing runs at once. With settle_requests, a sleep first waits (bounded) until every request
// let through has been answered, so each request reaches the fake at the instant it was let
// through and its answer is accounted for before time moves on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "price_check/pacing.h"

namespace wm::price_check::testing {

class FakeClock : public Clock, public PacingObserver {
 public:
  explicit FakeClock(bool settle_requests = false) : settle_(settle_requests) {}

  time_point now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_for(duration d) override {
    std::unique_lock lock(mutex_);
    if (settle_) changed_.wait_for(lock, std::chrono::seconds(20), [&] { return in_flight_ == 0; });
    now_ += d;
    sleeps_.push_back(d);
  }
  void advance(duration d) {
    std::lock_guard lock(mutex_);
    now_ += d;
  }

  void passed(time_point at) override {
    std::lock_guard lock(mutex_);
    ++in_flight_;
    passes_.push_back(at);
  }
  void answered() override {
    std::lock_guard lock(mutex_);
    if (in_flight_ > 0) --in_flight_;
    changed_.notify_all();
  }

  std::vector<time_point> passes() {
    std::lock_guard lock(mutex_);
    return passes_;
  }
  std::vector<duration> sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  static time_point start() { return time_point(std::chrono::hours(1000)); }

 private:
  bool settle_;
  std::mutex mutex_;
  std::condition_variable changed_;
  time_point now_ = start();
  int in_flight_ = 0;
  std::vector<time_point> passes_;
  std::vector<duration> sleeps_;
};

}  // namespace wm::price_check::testing
