// The calculation engine against real engine processes: the stand-in, and its test copy with
// fault modes, under short limits. After every case no child or zombie is left.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "builds/engine.h"
#include "builds/linux/engine_fixture.h"
#include "core/linux/child_spawn.h"

namespace wm::builds {
namespace {

using namespace std::chrono_literals;
using testing::children;
using testing::fs::path;
using Json = nlohmann::ordered_json;

// Puts the calculation engine through real child processes that answer, crash, hang or stop
// reading on request. Each test builds a PobEngine over a fresh engine folder, sends XML whose
// "fault:" text picks the behaviour, and judges the result by the answer, the request number and
// the process id. A number that goes on counting with the same pid means the engine was reused; a
// return to 1 means a fresh one. TearDown destroys the engine before it looks for children, so
// every test also checks that nothing is left running.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writing to an engine that has died would otherwise end the whole test program with SIGPIPE
    // instead of giving an error.
    ignore_sigpipe();
    folder = testing::make_temp_folder("wickmere-engine");
    testing::lay_out_engine(folder, true);
  }
  void TearDown() override {
    // The order matters: destroying the engine is what ends its process, and the folder it runs
    // from goes last.
    engine.reset();
    EXPECT_TRUE(children().empty()) << "a child or zombie is left";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  PobEngine& make(EngineOptions options = {}) { return make_in(folder, std::move(options)); }
  PobEngine& make_in(const path& at, EngineOptions options = {}) {
    // The path is captured by value because the engine keeps the callback after this call has
    // returned.
    options.locate_folder = [at] { return std::variant<path, std::string>(at); };
    if (!options.idle_limit_secs) options.idle_limit_secs = [] { return uint64_t{600}; };
    // The new engine is built before the old one is destroyed, and a reference from an earlier
    // make is dead after this line.
    engine = std::make_unique<PobEngine>(std::move(options));
    return *engine;
  }
  // Short limits for the cases that wait for a kill; the start-up keeps room for a busy machine.
  static EngineOptions short_limits() {
    EngineOptions o;
    o.answer_limit = 3s;
    o.watchdog_interval = 50ms;
    o.start_limit = 60s;
    return o;
  }
  // Opening the file truncates it, so each word replaces the one before.
  void set_startup_fault(const char* word) { std::ofstream(folder / "startup_fault") << word << "\n"; }

  static Json value(const Outcome& o) {
    EXPECT_TRUE(o.value.has_value()) << o.error;
    // On failure this records the error and returns null. The at() calls in the helpers below then
    // throw, which also fails the test.
    return o.value.value_or(Json());
  }
  // The echo fault returns the request line as a string under "raw", so it is parsed a second time
  // to look inside the request.
  static Json raw_request(const Outcome& o) { return Json::parse(value(o).at("raw").get<std::string>()); }
  static int64_t answered_pid(const Outcome& o) { return value(o).at("pid").get<int64_t>(); }

  path folder;
  std::unique_ptr<PobEngine> engine;
};

std::string witch() { return testing::read_file(path(WICKMERE_TEST_DATA) / "builds" / "witch_minions.xml"); }

TEST_F(EngineTest, SendsNumberedRequestsWithTheGroupOnlyWhenGiven) {
  auto& e = make();
  auto first = e.calc_blocking("fault:echo", std::nullopt);
  // The exact text is compared: without a group the key is absent, not null.
  EXPECT_EQ(value(first).at("raw").get<std::string>(), R"({"id":1,"xml":"fault:echo"})");
  auto second = e.calc_blocking("fault:echo", 3);
  EXPECT_EQ(value(second).at("raw").get<std::string>(), R"({"id":2,"mainSocketGroup":3,"xml":"fault:echo"})");
  // The same pid with the number gone from 1 to 2 shows one engine serving both requests.
  EXPECT_EQ(answered_pid(first), answered_pid(second));
  // A line break inside the XML is escaped, so the request stays one line.
  auto third = e.calc_blocking("fault:echo:a\nb", std::nullopt);
  EXPECT_EQ(raw_request(third).at("xml"), "fault:echo:a\nb");
}

TEST_F(EngineTest, TheStandInAnswersTheExportsOwnNumbersForItsSavedGroup) {
  testing::lay_out_engine(folder / "plain", false);
  make_in(folder / "plain");

  // With no group given, the group saved in the export is used, here 2.
  const auto saved = value(engine->calc_blocking(witch(), std::nullopt));
  EXPECT_EQ(saved.at("mainSocketGroup"), 2);
  EXPECT_EQ(saved.at("mainSkill"), "Skeletal Arsonist");
  EXPECT_EQ(saved.at("player").at("Life"), 3120);
  EXPECT_EQ(saved.at("player").at("Evasion"), 1288.5);
  EXPECT_EQ(saved.at("player").at("SpiritUnreserved"), -15);
  EXPECT_TRUE(saved.at("player").at("TotalEHP").is_null());     // "inf" in the export
  EXPECT_TRUE(saved.at("player").at("ChaosResist").is_null());  // "-nan"
  EXPECT_EQ(saved.at("minion").at("CombinedDPS"), 91234.25);
  // Every Skill of the active set, the disabled one too, numbered in order.
  ASSERT_EQ(saved.at("groups").size(), 3u);
  EXPECT_EQ(saved.at("groups")[0].at("enabled"), false);
  EXPECT_EQ(saved.at("groups")[1].at("label"), "Minions");
  const auto& support = saved.at("groups")[1].at("gems")[1];
  EXPECT_EQ(support.at("name"), "Minion Instability");
  EXPECT_EQ(support.at("enabled"), false);
  EXPECT_EQ(support.at("support"), true);

  const auto other = value(engine->calc_blocking(witch(), 3));
  EXPECT_EQ(other.at("mainSocketGroup"), 3);
  EXPECT_EQ(other.at("mainSkill"), "Blasphemy");  // the first enabled skill gem
  EXPECT_TRUE(other.at("player").empty());        // the export holds numbers for group 2 only
  EXPECT_FALSE(other.contains("minion"));

  const auto broken = value(engine->calc_blocking("<PathOfBuilding2><Build>", std::nullopt));
  EXPECT_TRUE(broken.contains("error"));  // a failed calculation is the engine's answer
}

TEST_F(EngineTest, SkipsLogAndBlankLinesAndTrimsUnicodeSpaceAfterTheAnswer) {
  auto& e = make();
  // If a log line were taken for the answer, the parsing below would fail.
  auto answer = e.calc_blocking("fault:log", std::nullopt);
  EXPECT_EQ(raw_request(answer).at("id"), 1);
}

TEST_F(EngineTest, StartFailuresAnswerTheirTextsAndLeaveNoEngine) {
  struct Case {
    const char* fault;
    std::string expected;
  };
  const Case cases[] = {
      {"notready", "POB_START: ?"},
      {"notready-error", "POB_START: the scripts did not load"},
      {"crash", "POB_STOPPED"},
      {"silent", "POB_STOPPED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    set_startup_fault(c.fault);
    auto options = short_limits();
    // The start limit comes down from a minute to a second, so a start that never reports ready
    // does not hold up the test.
    options.start_limit = 1s;
    auto& e = make(options);
    auto outcome = e.calc_blocking("fault:echo", std::nullopt);
    EXPECT_EQ(outcome.error, c.expected);
    // This is asked before the reset, so the failed start itself must have dropped the engine, not
    // the destructor.
    EXPECT_FALSE(e.engine_pid().has_value());
    engine.reset();
    EXPECT_TRUE(children().empty());
  }
  set_startup_fault("badjson");
  auto outcome = make().calc_blocking("fault:echo", std::nullopt);
  EXPECT_FALSE(outcome.value.has_value());
  EXPECT_FALSE(outcome.error.empty());
  // The text is the JSON reader's own and is not pinned; it only must not look like one of the
  // engine's codes.
  EXPECT_EQ(outcome.error.find("POB_"), std::string::npos) << outcome.error;
}

TEST_F(EngineTest, AMissingInterpreterOrScriptFolderIsAStartError) {
  // This removes the link only; the interpreter it points to stays.
  std::filesystem::remove(folder / "bin" / "luajit");
  EXPECT_EQ(make().calc_blocking("x", std::nullopt).error, "POB_START: No such file or directory");
  // The first layout has lost its interpreter, so a second one is needed in which the script
  // folder alone is missing. Both failures give the same system text.
  testing::lay_out_engine(folder / "again", true);
  std::filesystem::remove_all(folder / "again" / "src");
  EXPECT_EQ(make_in(folder / "again").calc_blocking("x", std::nullopt).error,
            "POB_START: No such file or directory");
}

TEST_F(EngineTest, AFailedExchangeIsRetriedOnceWithAFreshEngineFromIdOne) {
  auto& e = make(short_limits());
  const auto first_pid = answered_pid(e.calc_blocking("fault:echo", std::nullopt));
  auto after_crash = e.calc_blocking("fault:crash-once", std::nullopt);
  // The fresh engine counts from 1 again, so the repeated request does not keep the number 2 it
  // had with the first engine.
  EXPECT_EQ(raw_request(after_crash).at("id"), 1);
  EXPECT_NE(answered_pid(after_crash), first_pid);
  auto after_hang = e.calc_blocking("fault:hang-once", std::nullopt);
  EXPECT_EQ(raw_request(after_hang).at("id"), 1);
  // The engine that answered after the hang is still there and has served one request, so this is
  // its second.
  EXPECT_EQ(raw_request(e.calc_blocking("fault:echo", std::nullopt)).at("id"), 2);
}

TEST_F(EngineTest, AnExchangeThatFailsTwiceAnswersTheLastErrorAndLeavesNoEngine) {
  struct Case {
    const char* xml;
    std::string expected;  // empty: the JSON reader's own text
  };
  const Case cases[] = {
      {"fault:crash", "POB_STOPPED"},
      {"fault:hang", "POB_STOPPED"},
      {"fault:grandchild", "POB_STOPPED"},
      {"fault:nonutf8", "stream did not contain valid UTF-8"},
      {"fault:deep", "nested deeper than 256 levels"},
      {"fault:badjson", ""},
  };
  auto& e = make(short_limits());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    auto outcome = e.calc_blocking(c.xml, std::nullopt);
    EXPECT_FALSE(outcome.value.has_value());
    if (c.expected.empty())
      EXPECT_FALSE(outcome.error.empty());
    else
      EXPECT_EQ(outcome.error, c.expected);
    EXPECT_FALSE(e.engine_pid().has_value());
    // One engine object serves all the cases, so no destructor has run here: the failed call must
    // have collected both of its processes itself.
    EXPECT_TRUE(children().empty());
  }
  // The host carries on: the next request starts afresh.
  EXPECT_EQ(raw_request(e.calc_blocking("fault:echo", std::nullopt)).at("id"), 1);
}

TEST_F(EngineTest, AGrandchildHoldingTheOutputIsKilledWithTheEngine) {
  auto& e = make(short_limits());
  const auto pid = answered_pid(e.calc_blocking("fault:echo", std::nullopt));
  EXPECT_EQ(e.calc_blocking("fault:grandchild", std::nullopt).error, "POB_STOPPED");
  // The pid is also the id of the engine's process group, so this finds a grandchild as well. The
  // check polls up to 2000 times, 5 ms apart, because a killed process may take a moment to go.
  EXPECT_TRUE(testing::group_gone(static_cast<pid_t>(pid)));
}

TEST_F(EngineTest, ARequestToAnEngineThatStoppedReadingEndsAtTheDeadline) {
  auto& e = make(short_limits());
  // Only the check inside value() matters here: the request must be answered before the engine
  // goes deaf.
  value(e.calc_blocking("fault:deaf", std::nullopt));
  // Far more than a pipe holds: the write itself has to give up at the deadline.
  const std::string big = "fault:echo:" + std::string(4 << 20, 'x');
  auto answer = e.calc_blocking(big, std::nullopt);
  // The deaf engine had already used number 1, so a 1 here means that a fresh engine answered the
  // retry.
  EXPECT_EQ(raw_request(answer).at("id"), 1);
}

TEST_F(EngineTest, AnswersArrivingWithinTheLastStepNeverKillTheEngine) {
  // The limit is one watchdog step long, so every answer lands in the step that ends the limit.
  EngineOptions options;
  options.answer_limit = 10s;
  options.watchdog_interval = 10s;
  auto& e = make(options);
  const auto pid = answered_pid(e.calc_blocking("fault:echo", std::nullopt));
  // An engine killed by mistake would be replaced without an error, and only the changed pid would
  // show it.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(answered_pid(e.calc_blocking("fault:echo", std::nullopt)), pid);
}

TEST_F(EngineTest, AThrowUnderTheLockEndsTheEngineAndTheNextCallStartsAfresh) {
  std::atomic<bool> throw_now{false};
  EngineOptions options;
  options.test_hook = [&](std::string_view point) {
    // The exchange clears the flag as it reads it, so the hook throws once and the later call gets
    // through.
    if (point == "locked" && throw_now.exchange(false)) throw std::runtime_error("out of luck");
  };
  auto& e = make(options);
  // An engine has to be running before the throw, or there would be nothing to end and no pid to
  // compare.
  const auto pid = answered_pid(e.calc_blocking("fault:echo", std::nullopt));
  throw_now = true;
  // The text of the exception becomes the answer, although a second try would have found the flag
  // cleared.
  EXPECT_EQ(e.calc_blocking("fault:echo", std::nullopt).error, "out of luck");
  EXPECT_FALSE(e.engine_pid().has_value());
  EXPECT_TRUE(children().empty());
  auto next = e.calc_blocking("fault:echo", std::nullopt);
  EXPECT_EQ(raw_request(next).at("id"), 1);
  EXPECT_NE(answered_pid(next), pid);
}

TEST_F(EngineTest, AnIdleThreadThatCannotStartLeavesCalculationsWorking) {
  EngineOptions options;
  options.test_hook = [](std::string_view point) {
    // This is the kind of error std::thread raises when the system has no room for another thread.
    if (point == "reaper")
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  auto& e = make(options);
  EXPECT_EQ(raw_request(e.calc_blocking("fault:echo", std::nullopt)).at("id"), 1);
  // Number 2 shows that the engine is still kept and reused without the idle thread.
  EXPECT_EQ(raw_request(e.calc_blocking("fault:echo", std::nullopt)).at("id"), 2);
}

TEST_F(EngineTest, TheIdleStopNeverTouchesAnEngineInTheMiddleOfAnExchange) {
  const path gate = folder / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  EngineOptions options;
  // With a limit of zero the engine counts as idle as soon as an exchange ends, and the checks
  // come every 10 ms.
  options.idle_limit_secs = [] { return uint64_t{0}; };
  options.short_check = 10ms;
  options.quit_grace = 10ms;
  auto& e = make(options);
  // The calculation blocks until the gate opens, so it needs a thread of its own while this one
  // counts the checks.
  auto pending = std::async(std::launch::async,
                            [&] { return e.calc_blocking("fault:gate:" + gate.string(), std::nullopt); });
  // The engine waits at the gate; the idle checks keep coming and find the lock taken.
  const auto reached = [&](uint64_t n) {
    // The wait is bounded at 20000 steps of 1 ms, about 20 seconds, and then reports whether the
    // count was reached.
    for (int i = 0; i < 20000 && e.reaper_checks() < n; ++i) std::this_thread::sleep_for(1ms);
    return e.reaper_checks() >= n;
  };
  ASSERT_TRUE(reached(1));
  // The count is taken afresh so that five more checks must pass while the gate is still shut.
  const uint64_t from = e.reaper_checks();
  ASSERT_TRUE(reached(from + 5));
  // Opening a pipe for writing waits for a reader, so the line cannot be sent before the engine
  // has arrived at the gate.
  std::ofstream(gate) << "go\n";
  auto answer = pending.get();
  EXPECT_EQ(raw_request(answer).at("id"), 1);
  // Idle again: the next check stops the engine with the quit line and collects it.
  for (int i = 0; i < 20000 && e.engine_pid(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(e.engine_pid().has_value());
  EXPECT_TRUE(testing::group_gone(static_cast<pid_t>(answered_pid(answer))));
  EXPECT_EQ(raw_request(e.calc_blocking("fault:echo", std::nullopt)).at("id"), 1);
}

TEST_F(EngineTest, TheEngineStartsCleanInItsOwnGroupAndFolder) {
  // The host blocks the quit signals on its threads and ignores SIGPIPE; the engine must not.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGHUP);
  sigaddset(&quit, SIGINT);
  sigaddset(&quit, SIGTERM);
  sigset_t before;
  // A child inherits the signal mask, so the block must be in place before the engine starts. The
  // old mask is kept and restored once the engine has answered.
  pthread_sigmask(SIG_BLOCK, &quit, &before);
  const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC: addclosefrom must stop it
  auto& e = make();
  const auto pid = static_cast<pid_t>(answered_pid(e.calc_blocking("fault:echo", std::nullopt)));
  ::close(leaked);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string status = testing::read_file(proc + "/status");
  EXPECT_NE(status.find("SigBlk:\t0000000000000000"), std::string::npos) << status;
  // Of the standard signals none is ignored (glibc's spawn leaves its own two internal
  // real-time signals, 32 and 33, ignored in every child).
  const size_t ign = status.find("SigIgn:\t");
  // The arithmetic below needs a real position: the label is 8 characters long and 16 hexadecimal
  // digits follow it.
  ASSERT_NE(ign, std::string::npos);
  // Signal n is bit n-1, so the mask 0x7fffffff covers signals 1 to 31. An ignored SIGPIPE, number
  // 13, would show as 0x1000, while 32 and 33 fall outside the mask.
  EXPECT_EQ(std::stoull(status.substr(ign + 8, 16), nullptr, 16) & 0x7fffffffu, 0u) << status;
  EXPECT_EQ(testing::stat_field(pid, 2), std::to_string(pid));  // its own process group
  // The link in /proc gives the resolved path, so the expected folder is resolved too in case the
  // temporary folder lies behind a link.
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd"), std::filesystem::canonical(folder / "src"));
  std::set<std::string> fds;
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd")) fds.insert(fd.path().filename());
  // The whole set is compared, so any descriptor passed on by accident fails the test, not just
  // the one opened above.
  EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2"}));
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/2"), "/dev/null");
}

}  // namespace
}  // namespace wm::builds
