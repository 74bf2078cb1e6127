// Keeps trade requests inside the trade service's published rate limits: a fixed gap between
// requests, and a block taken from the service's own rate-limit headers during which no new
// search may start. Both are process-wide; the clock is injectable so tests need not wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "net/http.h"

namespace wm::price_check {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;
  virtual ~Clock() = default;
  virtual time_point now() = 0;
  virtual void sleep_for(duration d) = 0;
};

// The monotonic system clock.
Clock& steady_clock();

inline constexpr auto kMinimumGap = std::chrono::seconds(3) + std::chrono::nanoseconds(500'000'000);
inline constexpr uint64_t kLongestBlockSecs = 86'400;
inline constexpr uint64_t kDefault429Secs = 60;
// No trade service sends more: rules past the first 32 distinct ones, and entries past the
// first 32 of a rule's limit or state header, are not read.
inline constexpr size_t kMaxRules = 32;
inline constexpr size_t kMaxRuleEntries = 32;

struct Triple {
  uint64_t a = 0, b = 0, c = 0;
  bool operator==(const Triple&) const = default;
};

// One "a:b:c" entry of a rate-limit header; pieces after the third are ignored.
std::optional<Triple> triple(std::string_view text);

// How long the service wants the client to wait after this response (0: no need).
uint64_t rate_limit_wait(uint16_t status, const net::Headers& headers);

// Sees each request let through and each response accounted for (tests).
class PacingObserver {
 public:
  virtual ~PacingObserver() = default;
  virtual void passed(Clock::time_point at) = 0;
  virtual void answered() = 0;
};

class Pacing {
 public:
  explicit Pacing(Clock& clock, PacingObserver* observer = nullptr) : clock_(clock), observer_(observer) {}

  // Blocks until the minimum gap since the last paced request has passed. The lock is held
  // while sleeping, so concurrent callers queue and each sees the instant its predecessor set.
  void pace();
  // A request let through by pace() that was then not sent after all.
  void not_sent() {
    if (observer_) observer_->answered();
  }
  // Records a block of that many seconds from now; never shortens one already in force.
  // Called after every response, whatever it asked for.
  void block_for(uint64_t secs);
  // The seconds to report while a block is in force (whole seconds left plus one).
  std::optional<uint64_t> blocked_secs();

 private:
  Clock& clock_;
  PacingObserver* observer_;
  std::mutex last_mutex_;
  std::optional<Clock::time_point> last_request_;
  std::mutex blocked_mutex_;
  std::optional<Clock::time_point> blocked_until_;
};

// The process's one pacing state, over the steady clock.
Pacing& trade_pacing();

}  // namespace wm::price_check
