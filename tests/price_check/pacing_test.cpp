/*
 * Checks the pacing of trade requests in two halves. The first feeds rate limit headers and a
 * status to pure functions and compares the seconds to wait. The second drives a `Pacing` on a
 * fake clock, where a block and the gap between requests are measured in the clock's own time, so
 * nothing here really waits for minutes.
 */
#include "price_check/pacing.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_clock.h"

namespace {

using namespace std::chrono_literals;
using wm::net::Headers;
using wm::price_check::Pacing;
using wm::price_check::rate_limit_wait;
using wm::price_check::Triple;
using wm::price_check::triple;
using wm::price_check::testing::FakeClock;

// A triple needs three unsigned 64-bit numbers; blanks around them, a leading plus and further
// fields are tolerated. The largest value, 18446744073709551615, is read, and one more gives
// nothing instead of wrapping to 0.
TEST(Pacing, ReadsTriples) {
  const std::vector<std::pair<std::string, std::optional<Triple>>> cases = {
      {"8:10:60", Triple{8, 10, 60}},
      {" 8 : 10 :60 ", Triple{8, 10, 60}},
      {"+8:10:60", Triple{8, 10, 60}},
      {"5:10:60:7", Triple{5, 10, 60}},
      {"18446744073709551615:1:0", Triple{UINT64_MAX, 1, 0}},
      {"18446744073709551616:1:0", std::nullopt},
      {"8:10", std::nullopt},
      {"8:ten:60", std::nullopt},
      {"-8:10:60", std::nullopt},
      {"+:10:60", std::nullopt},
      {"8::60", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(triple(text), want) << text;
}

// A state entry is paired with the limit of the same period. With limit 8:10:60, state 8:10:0 has
// used all 8 hits and gives 10, while 7:10:0 gives 0. A nonzero third number in the state is a
// running restriction and counts even without a limit to pair it with.
TEST(Pacing, WaitFromHeadersAndStatus) {
  struct Case {
    const char* what;
    uint16_t status;
    Headers headers;
    uint64_t wait;
  };
  const Headers ip = {{"x-rate-limit-rules", "Ip"}, {"x-rate-limit-ip", "8:10:60,15:60:120"}};
  // Takes the headers by value, so `ip` stays as it is for the next case and calls can be nested
  // to add two headers.
  auto with = [](Headers h, std::pair<std::string, std::string> extra) {
    h.push_back(std::move(extra));
    return h;
  };
  // The waits at a limit fit the smaller of its period and restriction: 15:60:120 gives 60, but
  // 4:10:5 gives 5. Across rules the largest wait wins, so 10 beats the account rule's 5. On a 429
  // the 60 is a fallback for when neither the headers nor a numeric retry-after gives a wait.
  const std::vector<Case> cases = {
      {"no headers", 200, {}, 0},
      {"first state entry at its limit", 200, with(ip, {"x-rate-limit-ip-state", "8:10:0,3:60:0"}), 10},
      {"second entry at its limit", 200, with(ip, {"x-rate-limit-ip-state", "2:10:0,15:60:0"}), 60},
      {"below every limit", 200, with(ip, {"x-rate-limit-ip-state", "7:10:0,14:60:0"}), 0},
      {"an active restriction wins", 200, with(ip, {"x-rate-limit-ip-state", "1:10:45"}), 45},
      {"a restriction without limits",
       200,
       {{"x-rate-limit-rules", "Ip"}, {"x-rate-limit-ip-state", "0:10:45"}},
       45},
      {"a period no limit has", 200, with(ip, {"x-rate-limit-ip-state", "99:30:0"}), 0},
      {"rules are trimmed and lower-cased",
       200,
       {{"x-rate-limit-rules", " Ip , Account"},
        {"x-rate-limit-ip", "8:10:60"},
        {"x-rate-limit-ip-state", "8:10:0"},
        {"x-rate-limit-account", "3:5:30"},
        {"x-rate-limit-account-state", "3:5:0"}},
       10},
      {"limit entries with two numbers or letters are skipped",
       200,
       {{"x-rate-limit-rules", "ip"},
        {"x-rate-limit-ip", "8:10,x:10:60,5:10:60:7"},
        {"x-rate-limit-ip-state", "5:10:0"}},
       10},
      {"only the first matching limit counts",
       200,
       {{"x-rate-limit-rules", "ip"},
        {"x-rate-limit-ip", "4:10:5,2:10:60"},
        {"x-rate-limit-ip-state", "4:10:0"}},
       5},
      {"a header that is not visible ASCII is empty", 200, with(ip, {"x-rate-limit-ip-state", "8:10:0\x7f"}),
       0},
      {"429 without headers", 429, {}, 60},
      {"429 with retry-after", 429, {{"retry-after", "120"}}, 120},
      {"429 with a word for retry-after", 429, {{"retry-after", "soon"}}, 60},
      {"429 with a word and headers", 429,
       with(with(ip, {"x-rate-limit-ip-state", "8:10:0"}), {"retry-after", "soon"}), 10},
      {"429: the larger of headers and retry-after", 429,
       with(with(ip, {"x-rate-limit-ip-state", "1:10:45"}), {"retry-after", "30"}), 45},
      {"retry-after alone does nothing on 200", 200, {{"retry-after", "120"}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rate_limit_wait(c.status, c.headers), c.wait) << c.what;
}

// Headers no service sends: each rule is read once, and past 32 distinct rules or 32 entries of
// a rule's header nothing more is read, so rules x limits x states cannot grow without end.
TEST(Pacing, ReadsEachRuleOnceAndStopsPastTheBounds) {
  // Repeats `piece` n times and may add one `last` entry, so `joined(31, a, b)` has 32 entries
  // with b as the 32nd, right at the bound.
  auto joined = [](size_t n, const std::string& piece, const std::string& last = "") {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + piece;
    return last.empty() ? out : out + "," + last;
  };
  std::string many_rules;
  // Names r0 to r39, so r31 is the 32nd distinct rule and r32 the 33rd.
  for (int i = 0; i < 40; ++i) many_rules += (i ? ",r" : "r") + std::to_string(i);
  struct Case {
    const char* what;
    Headers headers;
    uint64_t wait;
  };
  // The filler entries are chosen to give no wait, so a nonzero result can come only from the
  // entry at the edge. Limit 9:99:60 has a period no state uses, and state 1:10:0 is far below its
  // limit. When the 33rd limit, 8:10:60, goes unread, state 8:10:0 has nothing to pair with and
  // the wait is 0.
  const std::vector<Case> cases = {
      {"a rule named 20,000 times counts once",
       {{"x-rate-limit-rules", joined(20'000, "Ip")},
        {"x-rate-limit-ip", joined(2'000, "9:10:60")},
        {"x-rate-limit-ip-state", joined(2'000, "1:10:0", "9:10:0")}},
       0},
      {"the 32nd entry is read",
       {{"x-rate-limit-rules", "ip"},
        {"x-rate-limit-ip", joined(31, "9:99:60", "8:10:60")},
        {"x-rate-limit-ip-state", joined(31, "1:10:0", "8:10:0")}},
       10},
      {"the 33rd entry is not",
       {{"x-rate-limit-rules", "ip"},
        {"x-rate-limit-ip", joined(32, "9:99:60", "8:10:60")},
        {"x-rate-limit-ip-state", joined(31, "1:10:0", "8:10:0")}},
       0},
      {"a state past the 32nd is not read",
       {{"x-rate-limit-rules", "ip"}, {"x-rate-limit-ip-state", joined(32, "1:10:0", "1:10:45")}},
       0},
      {"the 32nd distinct rule is read",
       {{"x-rate-limit-rules", many_rules}, {"x-rate-limit-r31-state", "1:10:45"}},
       45},
      {"the 33rd is not", {{"x-rate-limit-rules", many_rules}, {"x-rate-limit-r32-state", "1:10:45"}}, 0},
      {"repeats do not use up the bound",
       {{"x-rate-limit-rules", joined(100, "r0", "r1")}, {"x-rate-limit-r1-state", "1:10:45"}},
       45},
  };
  for (const auto& c : cases) EXPECT_EQ(rate_limit_wait(200, c.headers), c.wait) << c.what;
}

// The seconds left are rounded down before one is added, so 5 s reads 6 and 0.3 s reads 1. A
// caller who waits the reported time is therefore past the end of the block. With no block running
// the answer is empty, not 0.
TEST(Pacing, BlockReportsWholeSecondsLeftPlusOneAndNeverShrinks) {
  FakeClock clock;
  Pacing pacing(clock);
  EXPECT_EQ(pacing.blocked_secs(), std::nullopt);
  pacing.block_for(0);
  EXPECT_EQ(pacing.blocked_secs(), std::nullopt);
  pacing.block_for(5);
  EXPECT_EQ(pacing.blocked_secs(), 6u);  // exactly 5 s left
  clock.advance(4700ms);
  EXPECT_EQ(pacing.blocked_secs(), 1u);  // 0.3 s left
  pacing.block_for(1);                   // 1 s from now is later: it replaces the old block
  EXPECT_EQ(pacing.blocked_secs(), 2u);
  pacing.block_for(200'000);  // cut to a day
  EXPECT_EQ(pacing.blocked_secs(), 86'401u);
  pacing.block_for(10);  // shorter: the day stays
  EXPECT_EQ(pacing.blocked_secs(), 86'401u);
  clock.advance(std::chrono::seconds(86'400));
  EXPECT_EQ(pacing.blocked_secs(), std::nullopt);  // exactly over
  clock.advance(1s);
  EXPECT_EQ(pacing.blocked_secs(), std::nullopt);
}

TEST(Pacing, KeepsTheGapBetweenRequests) {
  FakeClock clock;
  // The clock is passed twice: as the time source, and as the observer that records when a request
  // is let through.
  Pacing pacing(clock, &clock);
  pacing.pace();  // the first one goes at once
  EXPECT_TRUE(clock.sleeps().empty());
  clock.advance(1s);
  pacing.pace();
  ASSERT_EQ(clock.sleeps().size(), 1u);
  // One second of the 3.5 s gap has already gone by, so the sleep covers just the remaining 2.5 s.
  EXPECT_EQ(clock.sleeps()[0], 2500ms);
  clock.advance(10s);
  pacing.pace();  // long enough since the last one
  EXPECT_EQ(clock.sleeps().size(), 1u);
  const auto passes = clock.passes();
  EXPECT_EQ(passes[1] - passes[0], 3500ms);
  EXPECT_EQ(passes[2] - passes[1], 10s);
}

// The clock's sleeps do not wait for answers here, since no request follows these passes; the
// queueing of `pace` alone has to keep the gap.
TEST(Pacing, ConcurrentCallersQueueAndNeverPassCloserThanTheGap) {
  FakeClock clock;
  Pacing pacing(clock, &clock);
  std::vector<std::thread> threads;
  for (int i = 0; i < 40; ++i) threads.emplace_back([&] { pacing.pace(); });
  for (auto& t : threads) t.join();
  const auto passes = clock.passes();
  ASSERT_EQ(passes.size(), 40u);
  // Neighbours are compared in the order they were recorded, so a pass recorded out of time order
  // would give a negative difference and fail too.
  for (size_t i = 1; i < passes.size(); ++i)
    EXPECT_GE(passes[i] - passes[i - 1], wm::price_check::kMinimumGap);
}

}  // namespace
