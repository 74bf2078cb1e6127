/*
 * Runs commands through wm::dispatch and checks who answers them, on which thread, how often and
 * with what text. Each test fills the fixture's CommandTable and then either calls dispatch
 * itself, with a Probe collecting the replies, or goes through MockApp::call, which returns the
 * answer. Handlers may run on the app's worker threads, so what they share with the test is
 * atomic, guarded by a mutex, or read only once the answer is in.
 */
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "core/crash_log.h"
#include "core/dispatcher.h"
#include "shell/mock_runtime.h"
#include "test_env.h"

namespace {

using wm::Answer;
using wm::CommandContext;
using wm::json;
using wm::Runs;
using wm::shell::Call;
using wm::shell::mock::MockApp;

// Counts the answers a call gets.
struct Probe {
  // Guards answers, which a worker thread may fill while the test thread waits.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Answer> answers;

  // The returned function points back to this Probe, so the Probe has to outlive the call it is
  // given to. It notifies with the mutex still held, so a waiting test cannot return and destroy
  // the Probe before the notification is done.
  wm::shell::Reply reply() {
    return [this](Answer a) {
      std::lock_guard lock(mutex);
      answers.push_back(std::move(a));
      changed.notify_all();
    };
  }
  // Waits for the first answer and returns at once if it has already come; it does not watch for a
  // second.
  void wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !answers.empty(); });
  }
};

Call make_call(std::string name, json args, wm::shell::Reply reply) {
  Call c;
  c.name = std::move(name);
  c.args = std::move(args);
  c.window_label = "main";
  c.reply = std::move(reply);
  return c;
}

class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<MockApp>();
    // The handler refers to the fixture's table and does not copy it, so commands that a test adds
    // later are found too.
    app->set_command_handler(
        [this](wm::shell::App& a, Call c) { return wm::dispatch(table, a, std::move(c)); });
  }
  // Members are destroyed in reverse order: the app goes first, while the table its handler refers
  // to and the environment still exist.
  wm::testing::TempEnv env;
  wm::CommandTable table;
  std::unique_ptr<MockApp> app;
};

TEST_F(Dispatcher, UnknownNamesAreDeclinedWithTheReplyUntouched) {
  table.add("store_get", Runs::MainThread, [](CommandContext&) { return Answer::success("v"); });
  for (const char* name : {"Store_get", "store_get ", "store", "plugin:window|set_focus"}) {
    Probe probe;
    // False means that the call was not taken; the reply is then left for the caller, so the Probe
    // must stay empty.
    EXPECT_FALSE(wm::dispatch(table, *app, make_call(name, json::object(), probe.reply())));
    EXPECT_TRUE(probe.answers.empty());
    // What the page then sees, from the shell.
    Answer a = app->call(name);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error, std::string("Command ") + name + " not found");
  }
}

TEST_F(Dispatcher, ArgumentErrorsStopTheHandlerAndReportTheFirstBadKey) {
  std::atomic<int> ran{0};
  // The order of the two reads decides which key is reported: with {"key": 1, "value": 2} both are
  // wrong, but the first read throws and only key is named. The counter comes after both reads, so
  // it moves only if they succeed.
  table.add("store_set", Runs::MainThread, [&](CommandContext& c) {
    (void)c.args.text("key");
    (void)c.args.text("value");
    ++ran;
    return Answer::success();
  });
  struct Case {
    json args;
    const char* error;  // empty: runs
  };
  const Case cases[] = {
      {json::object(),
       "invalid args `key` for command `store_set`: command store_set missing required key key"},
      {{{"value", "v"}},
       "invalid args `key` for command `store_set`: command store_set missing required key key"},
      {{{"key", "k"}},
       "invalid args `value` for command `store_set`: command store_set missing required key value"},
      {{{"key", 1}, {"value", 2}},
       "invalid args `key` for command `store_set`: invalid type: integer `1`, expected a string"},
      {{{"key", "k"}, {"value", "v"}, {"extra", true}}, ""},
  };
  for (const Case& c : cases) {
    // The counter runs on across the cases, so each one compares with its own starting value.
    const int before = ran;
    Answer a = app->call("store_set", c.args);
    if (*c.error == '\0') {
      EXPECT_TRUE(a.ok) << a.error;
      EXPECT_EQ(ran, before + 1);
    } else {
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.error, c.error);
      EXPECT_EQ(ran, before);
    }
  }
}

TEST_F(Dispatcher, EachKindRunsWhereItShould) {
  // Each flag starts at the opposite of what is expected, so a handler that never ran would fail
  // its check.
  std::atomic<bool> main_on_main{false}, task_on_main{true}, pool_on_main{true};
  table.add("sync", Runs::MainThread, [&](CommandContext&) {
    main_on_main = app->on_main_thread();
    return Answer::success(1);
  });
  table.add("task", Runs::Task, [&](CommandContext&) {
    task_on_main = app->on_main_thread();
    return Answer::success(2);
  });
  table.add("pool", Runs::TaskAndPool, [&](CommandContext&) {
    pool_on_main = app->on_main_thread();
    return Answer::success(3);
  });

  // The test calls dispatch on the app's main thread, so a MainThread handler runs inside the call
  // and its answer can be read without waiting.
  Probe probe;
  EXPECT_TRUE(wm::dispatch(table, *app, make_call("sync", json::object(), probe.reply())));
  ASSERT_EQ(probe.answers.size(), 1u);  // answered before dispatch returned
  EXPECT_TRUE(main_on_main);

  EXPECT_EQ(app->call("task").value, 2);
  EXPECT_FALSE(task_on_main);
  EXPECT_EQ(app->call("pool").value, 3);
  EXPECT_FALSE(pool_on_main);
}

TEST_F(Dispatcher, BlockingWorkHasItsOwnPool) {
  // With one worker held by a task, a blocking-pool command still runs.
  app.reset();
  wm::shell::mock::MockOptions options;
  // With a single worker for tasks, the "hold" command below occupies all of them.
  options.worker_threads = 1;
  options.blocking_threads = 1;
  app = std::make_unique<MockApp>(options);
  app->set_command_handler(
      [this](wm::shell::App& a, Call c) { return wm::dispatch(table, a, std::move(c)); });
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  table.add("hold", Runs::Task, [&](CommandContext&) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    return Answer::success();
  });
  table.add("pool", Runs::TaskAndPool, [](CommandContext&) { return Answer::success("done"); });
  Probe held;
  wm::dispatch(table, *app, make_call("hold", json::object(), held.reply()));
  // Were this command to need the task worker, the call would never return, as "hold" lets go only
  // further down.
  EXPECT_EQ(app->call("pool").value, "done");
  {
    // Setting the flag under the mutex keeps the change from slipping in between the handler's
    // check and its sleep, where the wake-up would be lost.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  // The held handler uses the mutex, condition variable and flag of this function, so it must have
  // answered before they go out of scope.
  held.wait();
}

TEST_F(Dispatcher, ASlowTaskDoesNotHoldUpAFastOne) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  table.add("slow", Runs::Task, [&](CommandContext&) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    return Answer::success("slow");
  });
  table.add("fast", Runs::Task, [](CommandContext&) { return Answer::success("fast"); });

  Probe slow;
  EXPECT_TRUE(wm::dispatch(table, *app, make_call("slow", json::object(), slow.reply())));
  // Returns only if a second worker is free while "slow" blocks the first, so the test relies on
  // the default MockOptions having more than one.
  EXPECT_EQ(app->call("fast").value, "fast");
  {
    std::lock_guard lock(slow.mutex);
    EXPECT_TRUE(slow.answers.empty());
  }
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  slow.wait();
  EXPECT_EQ(slow.answers.front().value, "slow");
}

TEST_F(Dispatcher, AThrowingHandlerIsAnsweredOnceWithItsText) {
  table.add("boom_main", Runs::MainThread,
            [](CommandContext&) -> Answer { throw std::runtime_error("disk on fire"); });
  table.add("boom_task", Runs::Task,
            [](CommandContext&) -> Answer { throw std::runtime_error("disk on fire"); });
  // An int is no std::exception and has no text to pass on, so the answer falls back to a sentence
  // with the command's name.
  table.add("boom_pool", Runs::TaskAndPool, [](CommandContext&) -> Answer { throw 42; });
  for (const char* name : {"boom_main", "boom_task", "boom_pool"}) {
    Probe probe;
    EXPECT_TRUE(wm::dispatch(table, *app, make_call(name, json::object(), probe.reply())));
    // Letting the pools finish before counting gives a wrong second answer time to show up;
    // Probe::wait would stop at the first.
    app->wait_pools_idle();
    ASSERT_EQ(probe.answers.size(), 1u) << name;
    EXPECT_FALSE(probe.answers[0].ok);
    if (std::string(name) == "boom_pool")
      EXPECT_EQ(probe.answers[0].error, "the command boom_pool failed with an unknown error");
    else
      EXPECT_EQ(probe.answers[0].error, "disk on fire");
  }
}

TEST_F(Dispatcher, AFaultInAHandlerIsLoggedAndTheProcessCarriesOn) {
  // The caller gets the bare text, while crash.txt puts the source location in front of it.
  table.add("faulty", Runs::Task, [](CommandContext&) -> Answer { wm::fault("index out of range"); });
  ::testing::internal::CaptureStderr();
  Answer a = app->call("faulty");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "index out of range");
  const std::string crash = wm::testing::read_file(env.root() / "appdata/Wickmere/logs/crash.txt");
  EXPECT_TRUE(crash.ends_with(": index out of range")) << crash;
  EXPECT_NE(crash.find("dispatcher_test.cpp:"), std::string::npos) << crash;
  // An exact match: the fault is reported once, and nothing else is printed.
  EXPECT_EQ(err, "Tallowmark crashed: " + crash + "\n");
}

}  // namespace
