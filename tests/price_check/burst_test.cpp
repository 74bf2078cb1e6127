// A burst of price checks against a fake that enforces the rules it publishes, in the fake
// clock's time: the pacing and the blocks must keep every request inside them.
#include <gtest/gtest.h>

#include <deque>
#include <future>

#include "fake_clock.h"
#include "price_check/trade.h"
#include "trade_fake.h"

namespace {

using namespace std::chrono_literals;
using wm::price_check::json;
using wm::price_check::testing::FakeClock;
using wm::price_check::testing::TradeFake;

// One published rule "hits:period:restriction" per endpoint, kept as the service would.
class Rule {
 public:
  Rule(uint64_t hits, uint64_t period, uint64_t restriction)
      : hits_(hits), period_(period), restriction_(restriction) {}

  // Counts a request at `now`; false when it breaks the rule (the answer is then 429).
  bool admit(FakeClock::time_point now, httplib::Response& res) {
    while (!times_.empty() && now - times_.front() >= std::chrono::seconds(period_)) times_.pop_front();
    const bool restricted = now < restricted_until_;
    if (!restricted && times_.size() >= hits_) restricted_until_ = now + std::chrono::seconds(restriction_);
    const bool refused = now < restricted_until_;
    if (!refused) times_.push_back(now);
    const uint64_t active =
        refused ? static_cast<uint64_t>(
                      std::chrono::duration_cast<std::chrono::seconds>(restricted_until_ - now).count())
                : 0;
    res.set_header("X-Rate-Limit-Rules", "Ip");
    res.set_header("X-Rate-Limit-Ip", std::to_string(hits_) + ":" + std::to_string(period_) + ":" +
                                          std::to_string(restriction_));
    res.set_header("X-Rate-Limit-Ip-State", std::to_string(times_.size()) + ":" + std::to_string(period_) +
                                                ":" + std::to_string(active));
    return !refused;
  }

 private:
  uint64_t hits_, period_, restriction_;
  std::deque<FakeClock::time_point> times_;
  FakeClock::time_point restricted_until_{};
};

TEST(TradeBurst, AHundredChecksAtOnceStayInsideThePublishedRules) {
  FakeClock clock(/*settle_requests=*/true);
  wm::price_check::Pacing pacing(clock, &clock);
  TradeFake fake;
  std::mutex mutex;
  Rule search_rule(8, 60, 120), fetch_rule(12, 30, 60);
  int searches = 0, fetches = 0, refused = 0, searches_while_blocked = 0;
  FakeClock::time_point told_to_wait_until{};
  fake.search = [&](const auto&, auto& res) {
    std::lock_guard lock(mutex);
    const auto now = clock.now();
    ++searches;
    if (now < told_to_wait_until) ++searches_while_blocked;
    if (!search_rule.admit(now, res)) {
      ++refused;
      res.status = 429;
      return;
    }
    // What the client should read from the state it is given: at the limit, wait the period.
    if (res.get_header_value("X-Rate-Limit-Ip-State").starts_with("8:")) told_to_wait_until = now + 60s;
    res.set_content(json({{"id", "Q"}, {"total", 3}, {"result", {"a", "b", "c"}}}).dump(),
                    "application/json");
  };
  fake.fetch = [&](const auto&, auto& res) {
    std::lock_guard lock(mutex);
    ++fetches;
    if (!fetch_rule.admit(clock.now(), res)) {
      ++refused;
      res.status = 429;
      return;
    }
    res.set_content(R"({"result":[{"listing":{"price":{"amount":1,"currency":"exalted"}}}]})",
                    "application/json");
  };
  fake.start();
  wm::price_check::TradeEnv env{fake.base(), "UA", &pacing};
  const std::string query = R"({"query":{"stats":[]}})";

  std::vector<std::future<wm::price_check::Answer>> checks;
  for (int i = 0; i < 100; ++i)
    checks.push_back(std::async(std::launch::async,
                                [&] { return wm::price_check::price_check_search(env, "Standard", query); }));
  int priced = 0, limited = 0;
  for (auto& c : checks) {
    const auto a = c.get();
    if (a.ok)
      ++priced;
    else if (a.error.starts_with("trade:limit:"))
      ++limited;
    else
      ADD_FAILURE() << a.error;
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(searches_while_blocked, 0);
  // Checks that queued behind the pace while a block began answer the wait; time goes on
  // meanwhile, so later ones get through once the block is over.
  EXPECT_GE(priced, 8);
  EXPECT_GE(limited, 1);
  EXPECT_EQ(priced + limited, 100);
  EXPECT_EQ(searches, priced);
  EXPECT_EQ(fetches, priced);
}

}  // namespace
