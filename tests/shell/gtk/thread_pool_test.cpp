// The real worker pools: a task never waits behind another while the pool may grow, a page's
// commands are answered in the order they finish, and page loads never wait behind long work.
#include "shell/gtk/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

#include "core/dispatcher.h"
#include "shell_harness.h"

namespace wm::shell::testing {
namespace {

using namespace std::chrono_literals;

// A flag that one side sets and the other waits for, with a bound so that a fault shows as a
// failed expectation instead of a hung test.
struct Latch {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void release() {
    std::lock_guard l(mutex);
    open = true;
    cv.notify_all();
  }
  bool wait(std::chrono::milliseconds bound = 10s) {
    std::unique_lock l(mutex);
    return cv.wait_for(l, bound, [&] { return open; });
  }
};

// Waits until the pool has `n` threads parked for work (bounded).
bool wait_idle(const gtk::ThreadPool& pool, size_t n) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (pool.idle() != n) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct BurstCase {
  const char* name;
  size_t idle_threads;  // threads parked before the burst
  size_t slow_tasks;    // tasks that hold their thread until the fast one has run
};
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class PoolBurst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(PoolBurst, AFastTaskPostedAfterSlowOnesRunsWhileTheyHoldTheirThreads) {
  const BurstCase& c = GetParam();
  // Pools are never destroyed: their threads outlive them by design.
  auto& pool = *new gtk::ThreadPool("test-pool", 16);
  {
    // Starts the threads to park: each holds its thread until all of them run at once.
    auto started = std::make_shared<std::atomic<size_t>>(0);
    auto go = std::make_shared<Latch>();
    for (size_t i = 0; i < c.idle_threads; ++i)
      pool.post([started, go] {
        ++*started;
        go->wait();
      });
    while (*started < c.idle_threads) std::this_thread::sleep_for(1ms);
    go->release();
    ASSERT_TRUE(wait_idle(pool, c.idle_threads));
  }

  auto fast_done = std::make_shared<Latch>();
  auto saw_fast = std::make_shared<std::atomic<size_t>>(0);
  auto slow_done = std::make_shared<std::atomic<size_t>>(0);
  for (size_t i = 0; i < c.slow_tasks; ++i)
    pool.post([=] {
      if (fast_done->wait()) ++*saw_fast;
      ++*slow_done;
    });
  pool.post([=] { fast_done->release(); });

  EXPECT_TRUE(fast_done->wait()) << "the fast task waited behind the slow ones";
  while (*slow_done < c.slow_tasks) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(*saw_fast, c.slow_tasks);
}

INSTANTIATE_TEST_SUITE_P(Bursts, PoolBurst,
                         ::testing::Values(BurstCase{"OneIdleThreadOneSlowTask", 1, 1},
                                           BurstCase{"OneIdleThreadThreeSlowTasks", 1, 3},
                                           BurstCase{"ThreeIdleThreadsThreeSlowTasks", 3, 3},
                                           BurstCase{"NoIdleThreadTwoSlowTasks", 0, 2}),
                         [](const ::testing::TestParamInfo<BurstCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ThreadPool, StopsGrowingAtItsLimit) {
  auto& pool = *new gtk::ThreadPool("test-pool", 2);
  auto go = std::make_shared<Latch>();
  auto ran = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < 5; ++i)
    pool.post([go, ran] {
      go->wait();
      ++*ran;
    });
  EXPECT_EQ(pool.threads(), 2u);
  go->release();
  while (*ran < 5) std::this_thread::sleep_for(1ms);
}

struct DispatchCase {
  const char* name;
  Runs runs;
};
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class RealPoolDispatch : public ShellTest, public ::testing::WithParamInterface<DispatchCase> {};

// The page sends a slow call and then a fast one in the same turn of its event loop, after a
// first call has left one worker parked. The slow one ends only once the page has the fast
// one's answer (or after a bound), so the order of the answers shows whether the fast one
// waited.
TEST_P(RealPoolDispatch, ASlowCallThenAFastOneAreAnsweredFastFirst) {
  auto fast_seen = std::make_shared<Latch>();
  CommandTable table;
  table.add("warm", GetParam().runs, [](CommandContext&) { return Answer::success(); });
  table.add("slow", GetParam().runs, [fast_seen](CommandContext&) {
    return Answer::success(fast_seen->wait(5s) ? "slow" : "slow, without the fast answer");
  });
  table.add("fast", GetParam().runs, [](CommandContext&) { return Answer::success("fast"); });
  table.add("fast_seen", Runs::MainThread, [fast_seen](CommandContext&) {
    fast_seen->release();
    return Answer::success();
  });
  dispatcher = [&table](App& app, Call call) { return wm::dispatch(table, app, std::move(call)); };
  assets_->html("/", test_page(R"(
    await call('warm', {});
    const order = [];
    const slow = call('slow', {}).then(r => order.push(r.ok));
    const fast = call('fast', {}).then(r => { order.push(r.ok); return call('fast_seen', {}); });
    await Promise.all([slow, fast]);
    await report(order);)"));
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, json({"fast", "slow"}));
}

// The same from the host's side, where the two calls reach the pool back to back: the burst a
// page makes when its messages arrive together.
TEST_P(RealPoolDispatch, ASlowCallThenAFastOneDispatchedTogetherAreAnsweredFastFirst) {
  auto fast_answered = std::make_shared<Latch>();
  auto order = std::make_shared<std::vector<std::string>>();
  auto order_mutex = std::make_shared<std::mutex>();
  CommandTable table;
  table.add("warm", GetParam().runs, [](CommandContext&) { return Answer::success(); });
  table.add("slow", GetParam().runs, [fast_answered](CommandContext&) {
    return Answer::success(fast_answered->wait(5s) ? "slow" : "slow, without the fast answer");
  });
  table.add("fast", GetParam().runs, [](CommandContext&) { return Answer::success("fast"); });
  auto call = [&](const char* name, std::function<void(const Answer&)> then) {
    Call c;
    c.name = name;
    c.window_label = "main";
    c.reply = [then](Answer a) { then(a); };
    return c;
  };
  run_shell(
      [&](App& app) {
        App* a = &app;
        wm::dispatch(table, app, call("warm", [&, a](const Answer&) {
                       // The worker that answered is parked again shortly after; then the burst.
                       a->run_on_main([&, a] {
                         g_timeout_add(
                             50,
                             [](gpointer data) -> gboolean {
                               (*static_cast<std::function<void()>*>(data))();
                               return G_SOURCE_REMOVE;
                             },
                             new std::function<void()>([&, a] {
                               auto record = [&, a](const Answer& r) {
                                 std::lock_guard l(*order_mutex);
                                 order->push_back(r.to_reply_text());
                                 if (order->size() == 2) a->exit(0);
                               };
                               wm::dispatch(table, *a, call("slow", record));
                               wm::dispatch(table, *a, call("fast", [=](const Answer& r) {
                                              record(r);
                                              fast_answered->release();
                                            }));
                             }));
                       });
                     }));
        return std::nullopt;
      },
      {});
  std::lock_guard l(*order_mutex);
  EXPECT_EQ(*order, (std::vector<std::string>{R"({"ok":"fast"})", R"({"ok":"slow"})"}));
}

INSTANTIATE_TEST_SUITE_P(Pools, RealPoolDispatch,
                         ::testing::Values(DispatchCase{"Task", Runs::Task},
                                           DispatchCase{"TaskAndPool", Runs::TaskAndPool}),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ShellTest, PagesLoadWhileEveryBlockingThreadIsBusy) {
  // Long scans fill the pool for blocking work to its limit; the page must load all the same.
  constexpr int kBlockingThreads = 64;
  auto scans_end = std::make_shared<Latch>();
  assets_->html("/", test_page("await report('loaded');"));
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        for (int i = 0; i < kBlockingThreads + 4; ++i)
          app.spawn_blocking([scans_end] { scans_end->wait(30s); });
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {}, 10000);
  scans_end->release();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, "loaded");
}

}  // namespace
}  // namespace wm::shell::testing
