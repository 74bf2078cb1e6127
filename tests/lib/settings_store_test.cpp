/*
 * Tests the settings store from its JSON file format up to the commands that pages call. Each test
 * works in a temporary environment, and start() stands for a program start: a new app with a store
 * that has not read the file yet, so a second start() shows what really reached the disk. The
 * store keeps its map in memory and saves the whole map on a change. Unreadable files, failing
 * saves, exceptions, parallel writers and a process killed in the middle of a save are all
 * provoked on purpose.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "lib/dispatcher.h"
#include "lib/settings_store.h"
#include "lib/store_commands.h"
#include "shell/mock_runtime.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
using wm::json;
using wm::SettingsMap;
using wm::SettingsStore;
using wm::shell::mock::MockApp;
using wm::shell::mock::MockOptions;
using wm::testing::read_file;
using wm::testing::write_file;

// Gives the tests the paths of the settings file and a way to start over with an unloaded store.
class Settings : public ::testing::Test {
 protected:
  fs::path dir() const { return env.root() / "appdata" / "com.cinderwell.wickmere"; }
  fs::path file() const { return dir() / "settings.json"; }

  // A fresh process's view: an app with an unloaded store.
  std::unique_ptr<MockApp> start() {
    auto app = std::make_unique<MockApp>();
    app->states().manage(std::make_shared<SettingsStore>());
    return app;
  }
  // Lists the files that the store has renamed because it could not read them. A missing folder
  // gives an empty list, as directory_iterator would throw on it.
  std::vector<fs::path> set_aside_files() const {
    std::vector<fs::path> out;
    if (!fs::exists(dir())) return out;
    for (const auto& e : fs::directory_iterator(dir()))
      if (e.path().filename().string().starts_with("settings.unreadable-")) out.push_back(e.path());
    return out;
  }

  wm::testing::TempEnv env;
};

TEST_F(Settings, FirstSetCreatesTheFolderAndTheFile) {
  auto app = start();
  // Starting alone creates nothing on disk; the folder appears with the first set.
  ASSERT_FALSE(fs::exists(dir()));
  auto& store = wm::settings_store(*app);
  EXPECT_FALSE(store.loaded());
  // The store answers with an optional error text, so nullopt means that the save succeeded.
  EXPECT_EQ(store.set(*app, "TALLOWMARK_THEME_V1", "abyss"), std::nullopt);
  EXPECT_EQ(read_file(file()), "{\n  \"TALLOWMARK_THEME_V1\": \"abyss\"\n}");
  // Saves go through this temporary file, which must be gone once the save is complete.
  EXPECT_FALSE(fs::exists(dir() / "settings.json.tmp"));
}

TEST_F(Settings, FileFormatIsExact) {
  const SettingsMap empty;
  EXPECT_EQ(wm::serialize_settings(empty), "{}");
  // Quotes, backslashes and control characters are escaped, while ü stays as plain UTF-8.
  const SettingsMap two{{"a", "1"}, {"b", "x\"y\\z\n\tü"}};
  EXPECT_EQ(wm::serialize_settings(two), "{\n  \"a\": \"1\",\n  \"b\": \"x\\\"y\\\\z\\n\\tü\"\n}");
  // What was removed is gone, and an empty map is "{}" with no line end.
  auto app = start();
  auto& store = wm::settings_store(*app);
  store.set(*app, "k", "v");
  store.remove(*app, "k");
  EXPECT_EQ(read_file(file()), "{}");
}

TEST_F(Settings, ValuesSurviveARestart) {
  // Awkward keys and values on purpose: quotes, backslashes, a line break, text outside ASCII, a
  // control character and JSON inside a text.
  const SettingsMap values{{"", ""},
                           {"TALLOWMARK_WINDOW_BOUNDS_V1", R"({"x":-5,"y":10,"width":640,"height":860})"},
                           {"quote\"back\\slash", "line\nbreak, àèìòù, 日本, \x01"}};
  {
    auto app = start();
    for (const auto& [k, v] : values) EXPECT_EQ(wm::settings_store(*app).set(*app, k, v), std::nullopt);
  }
  EXPECT_TRUE(json::accept(read_file(file())));
  // A new app with an unloaded store, so the values below can come only from the file.
  auto app = start();
  for (const auto& [k, v] : values) EXPECT_EQ(wm::read_setting(*app, k), v) << k;
  EXPECT_EQ(wm::read_setting(*app, "absent"), std::nullopt);
  EXPECT_EQ(wm::load_settings_file(*app), values);
}

TEST_F(Settings, LaterDuplicateKeyWins) {
  // JSON parsers differ on repeated keys; this fixes the rule that the last one counts.
  write_file(file(), R"({"a": "first", "a": "second"})");
  auto app = start();
  EXPECT_EQ(wm::read_setting(*app, "a"), "second");
}

struct Unreadable {
  const char* name;
  // A std::string and not a C string, because the UTF-16 case contains zero bytes.
  std::string bytes;
};
// Lets GoogleTest print the case name in its messages instead of the raw bytes.
void PrintTo(const Unreadable& p, std::ostream* os) { *os << p.name; }

class UnreadableFile : public Settings, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableFile, IsSetAsideAndTheStoreStartsEmpty) {
  const std::string bytes = GetParam().bytes;
  write_file(file(), bytes);
  // The name of the set-aside file contains the time in seconds. Taking the clock before and after
  // the load gives a range that holds even if a second ticks over in between.
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  auto app = start();
  // This first read makes the store load the file, and so triggers the renaming.
  EXPECT_EQ(wm::read_setting(*app, "a"), std::nullopt);
  const auto after =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();

  EXPECT_FALSE(fs::exists(file()));
  const auto aside = set_aside_files();
  ASSERT_EQ(aside.size(), 1u);
  std::smatch m;
  const std::string name = aside[0].filename().string();
  // The captured group is the number of seconds, with no leading zero.
  ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(settings\.unreadable-([1-9][0-9]*)\.json)"))) << name;
  const long long secs = std::stoll(m[1]);
  EXPECT_GE(secs, before);
  EXPECT_LE(secs, after);
  // The content is kept byte for byte, so a user can still recover it.
  EXPECT_EQ(read_file(aside[0]), bytes);

  // The next change writes a new file with only what was set since.
  EXPECT_EQ(wm::settings_store(*app).set(*app, "b", "2"), std::nullopt);
  EXPECT_EQ(read_file(file()), "{\n  \"b\": \"2\"\n}");
}

// The UTF-16 text has its length given because it contains zero bytes: a 2-byte mark plus 9
// characters of 2 bytes is 20. Its digit 1 is written \x31, as \0 followed by 1 would be read as a
// single octal escape.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableFile,
    ::testing::Values(
        Unreadable{"NotJson", "a = 1"}, Unreadable{"Empty", ""}, Unreadable{"Array", R"(["a", "1"])"},
        Unreadable{"NumberMember", R"({"a": 1})"}, Unreadable{"NullMember", R"({"a": null})"},
        Unreadable{"Bom", "\xEF\xBB\xBF{\"a\": \"1\"}"}, Unreadable{"InvalidUtf8", "{\"a\": \"caf\xE9\"}"},
        Unreadable{"Utf16", std::string("\xFF\xFE{\0\"\0a\0\"\0:\0\"\0\x31\0\"\0}\0", 20)},
        Unreadable{"TrailingText", R"({"a": "1"} x)"}, Unreadable{"Comment", "{\"a\": \"1\"} // ok"}),
    [](const auto& info) { return info.param.name; });

// A missing file is the normal first start, unlike an empty file, which counts as unreadable.
TEST_F(Settings, MissingFileIsAnEmptyStoreAndNothingIsSetAside) {
  auto app = start();
  EXPECT_EQ(wm::read_setting(*app, "a"), std::nullopt);
  EXPECT_TRUE(set_aside_files().empty());
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Settings, UnchangedValuesAndAbsentKeysDoNotTouchTheFile) {
  auto app = start();
  auto& store = wm::settings_store(*app);
  store.set(*app, "a", "1");
  // A time a day in the past makes a rewrite visible even on a file system with coarse time
  // stamps.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(file(), old);

  EXPECT_EQ(store.set(*app, "a", "1"), std::nullopt);
  EXPECT_EQ(store.remove(*app, "absent"), std::nullopt);
  EXPECT_EQ(fs::last_write_time(file()), old);

  fs::remove(file());  // deleted from outside: the equal value still writes nothing
  // The comparison is made with the value in memory, so the missing file goes unnoticed until a
  // real change.
  EXPECT_EQ(store.set(*app, "a", "1"), std::nullopt);
  EXPECT_EQ(store.remove(*app, "absent"), std::nullopt);
  EXPECT_FALSE(fs::exists(file()));

  EXPECT_EQ(store.set(*app, "a", "2"), std::nullopt);  // a change writes everything again
  EXPECT_EQ(read_file(file()), "{\n  \"a\": \"2\"\n}");
}

TEST_F(Settings, AFailedSaveAnswersItsErrorAndMemoryKeepsTheValue) {
  auto app = start();
  auto& store = wm::settings_store(*app);
  store.set(*app, "a", "1");
  // A directory under the temporary file's name makes opening it fail, even for root.
  fs::create_directory(dir() / "settings.json.tmp");  // the temporary file cannot be opened
  EXPECT_EQ(store.set(*app, "a", "2"), std::string("Is a directory"));
  // The change in memory comes before the save and is not undone when the save fails, so the
  // running program goes on with the new value.
  EXPECT_EQ(store.get(*app, "a"), "2");
  EXPECT_EQ(store.remove(*app, "a"), std::string("Is a directory"));
  EXPECT_EQ(store.get(*app, "a"), std::nullopt);
  EXPECT_EQ(read_file(file()), "{\n  \"a\": \"1\"\n}");  // the last good file is intact

  fs::remove(dir() / "settings.json.tmp");
  // Memory has lost "a" through the failed remove, so saving "b" brings the file in line: it now
  // holds "b" alone.
  EXPECT_EQ(store.set(*app, "b", "3"), std::nullopt);  // the next good save writes everything
  EXPECT_EQ(read_file(file()), "{\n  \"b\": \"3\"\n}");
}

TEST_F(Settings, AReadOnlyFolderAnswersTheIoError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root; the directory case covers the failure";
  auto app = start();
  auto& store = wm::settings_store(*app);
  store.set(*app, "a", "1");
  // Without write permission on the folder no temporary file can be created there, though the
  // folder can still be read.
  fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(store.set(*app, "a", "2"), std::string("Permission denied"));
  EXPECT_EQ(store.get(*app, "a"), "2");
  // Given back so that the temporary folder can be deleted afterwards.
  fs::permissions(dir(), fs::perms::owner_all);
}

TEST_F(Settings, TheCommandsAnswerNullValueOrTheSaveError) {
  auto app = start();
  wm::CommandTable table;
  wm::register_store_commands(table);
  // The handler refers to the local table, so calls may be made only while this test runs.
  app->set_command_handler(
      [&](wm::shell::App& a, wm::shell::Call c) { return wm::dispatch(table, a, std::move(c)); });
  // An absent key answers null, not an error.
  EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, nullptr);
  EXPECT_EQ(app->call("store_set", {{"key", "k"}, {"value", "v"}}).value, nullptr);
  EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, "v");
  fs::create_directory(dir() / "settings.json.tmp");
  auto failed = app->call("store_set", {{"key", "k"}, {"value", "w"}});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "Is a directory");
  // The failed set still changed memory, and the page reads that value.
  EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, "w");
  EXPECT_EQ(app->call("store_remove", {{"key", "k"}}).error, "Is a directory");
  fs::remove(dir() / "settings.json.tmp");
  // The key is absent, so nothing is saved and the answer is a success whatever the state of the
  // disk.
  EXPECT_EQ(app->call("store_remove", {{"key", "nope"}}).value, nullptr);
  // The remove that answered an error above did take the key out of memory.
  EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, nullptr);
}

// An app whose configuration folder lookup throws once, as an unexpected failure inside the lock.
class ThrowingApp : public MockApp {
 public:
  wm::shell::Result<fs::path> app_config_dir() override {
    // exchange clears the flag in the same step, so exactly one lookup throws.
    if (throw_next.exchange(false)) throw std::runtime_error("lookup exploded");
    return MockApp::app_config_dir();
  }
  std::atomic<bool> throw_next{true};
};

TEST_F(Settings, AFailureInsideTheLockDoesNotBlockLaterUsers) {
  ThrowingApp app;
  SettingsStore store;
  // The exception must leave the store usable: if the lock stayed held, the next set would hang.
  EXPECT_THROW(store.set(app, "a", "1"), std::runtime_error);
  EXPECT_EQ(store.set(app, "a", "1"), std::nullopt);
  EXPECT_EQ(store.get(app, "a"), "1");
}

// Eight threads write through one store while a reader keeps parsing the file. Each read must find
// complete JSON, which works only if a save replaces the file in one step.
TEST_F(Settings, ConcurrentWritersAlwaysLeaveAValidFile) {
  auto app = start();
  auto& store = wm::settings_store(*app);
  std::atomic<bool> done{false};
  std::atomic<int> invalid{0};
  std::thread reader([&] {
    while (!done) {
      std::error_code ec;
      // The file may not exist until the first save, so the reader just tries again.
      if (!fs::exists(file(), ec)) continue;
      if (!json::accept(read_file(file()))) ++invalid;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // The values do not overlap between threads: thread 3 at step 7 writes 3007.
        store.set(*app, "shared", std::to_string(t * 1000 + i));
        store.set(*app, "own-" + std::to_string(t), std::to_string(i));
        // The last removal is at step 35, so steps 36 to 39 set the key again and it ends as "39".
        if (i % 5 == 0) store.remove(*app, "own-" + std::to_string(t));
      }
    });
  }
  // The writers are joined before done is set, so the reader checks the file for as long as they
  // write.
  for (auto& w : writers) w.join();
  done = true;
  reader.join();
  EXPECT_EQ(invalid, 0);
  auto fresh = start();
  SettingsMap expected;
  for (int t = 0; t < 8; ++t) expected["own-" + std::to_string(t)] = "39";
  // Which thread wrote "shared" last is a matter of timing, so memory gives the expected value.
  expected["shared"] = *store.get(*app, "shared");
  EXPECT_EQ(wm::load_settings_file(*fresh), expected);
}

// Each round forks a writer that saves a rising counter and reports each completed step through a
// pipe. The parent kills it at a random moment, then loads the file and checks that no reported
// value was lost.
TEST_F(Settings, AWriterKilledMidSaveNeverLosesTheLastSavedValue) {
  // A fixed seed repeats the same sequence of counts and delays, though the exact moment of the
  // kill still varies.
  std::mt19937 random(12345);
  long long last_acknowledged = 0;
  for (int round = 0; round < 25; ++round) {
    int ack[2];
    ASSERT_EQ(::pipe(ack), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: it loops until it is killed or calls _exit, which skips
    // the exit handlers inherited from the test process.
    if (child == 0) {
      ::close(ack[0]);
      auto app = start();
      auto& store = wm::settings_store(*app);
      const std::string big(20000, 'x');  // long enough that saves are often caught half-way
      for (long long i = last_acknowledged + 1;; ++i) {
        // A returned error text makes the condition true. Both saves write the counter, so a kill
        // during the padding save must not lose it either.
        if (store.set(*app, "counter", std::to_string(i)) ||
            store.set(*app, "padding", big + std::to_string(i)))
          ::_exit(2);
        // Sent only after both saves have returned, so a number in the pipe promises that its
        // value is on disk.
        if (::write(ack[1], &i, sizeof(i)) != sizeof(i)) ::_exit(3);
      }
    }
    ::close(ack[1]);
    // Let it write a little, a different amount each round, then kill it without warning.
    long long seen = 0;
    // Between 1 and 20 acknowledgements are awaited; the sleep after them moves the kill to some
    // point within a save.
    const int wanted = 1 + static_cast<int>(random() % 20);
    for (int n = 0; n < wanted && ::read(ack[0], &seen, sizeof(seen)) == sizeof(seen); ++n)
      last_acknowledged = seen;
    ::usleep(random() % 3000);
    ::kill(child, SIGKILL);
    // After the kill, the pipe may still hold acknowledgements, which are read so that the check
    // uses the latest one. That loop ends because the parent has closed its own write end and the
    // child is gone, which gives end of file.
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(ack[0], &seen, sizeof(seen)) == sizeof(seen)) last_acknowledged = seen;
    ::close(ack[0]);
    // An exit through code 2 or 3 means that a save or the pipe failed, and the round would prove
    // nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own with " << status;

    auto app = start();
    const auto value = wm::read_setting(*app, "counter");
    // A half-written settings file would have been set aside by the read above.
    ASSERT_TRUE(set_aside_files().empty()) << "round " << round << " left an unreadable file";
    ASSERT_TRUE(value.has_value()) << "round " << round;
    // The file may be ahead by one: with 41 acknowledged and the child killed after saving 42, it
    // holds 42.
    EXPECT_GE(std::stoll(*value), last_acknowledged) << "round " << round;
    // The next round continues from the value on disk, so the counter keeps rising across rounds.
    last_acknowledged = std::stoll(*value);
  }
}

}  // namespace
