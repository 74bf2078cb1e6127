/*
 * Tests the settings store on real files and with real failures: no free descriptors, missing
 * permissions, odd file types and writers killed in mid-save. The fixture supplies a private
 * folder, and start() plays the part of a new process, so a test changes settings through one
 * store and checks them in the file or through a second start. Two rules run through the tests. A
 * save replaces settings.json as a whole or leaves it alone, and content that cannot be used is
 * set aside rather than overwritten. The tests rely on fork, signals and /proc.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <random>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "shell/mock_runtime.h"
#include "store/settings_store.h"
#include "store/store_commands.h"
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

// While alive, this process cannot open another file: a real EMFILE for the code under test.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    // Starts at 2 so that the standard streams are covered even if /proc/self/fd cannot be listed.
    int highest = 2;
    if (DIR* d = ::opendir("/proc/self/fd")) {
      while (dirent* e = ::readdir(d)) highest = std::max(highest, std::atoi(e->d_name));
      ::closedir(d);
    }
    rlimit low = old_;
    // Only the soft limit is lowered, so the destructor may raise it again without privileges.
    // With 12 as the highest descriptor the limit becomes 20 and numbers up to 19 remain usable,
    // which keeps the filling below short.
    low.rlim_cur = static_cast<rlim_t>(highest + 8);
    ::setrlimit(RLIMIT_NOFILE, &low);
    // Takes every free number below the limit, gaps included, until dup fails. Standard input has
    // to be open, since it is the one copied.
    for (int fd; (fd = ::dup(0)) >= 0;) fds_.push_back(fd);
  }
  ~NoFreeDescriptors() {
    for (int fd : fds_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old_);
  }

 private:
  rlimit old_{};
  std::vector<int> fds_;
};

// Runs work on a thread of its own and says whether it finished in time; a call that hangs
// then fails the test instead of stopping the suite (the thread is left behind).
template <class F>
bool finishes_within(std::chrono::seconds limit, F work) {
  // Shared between the thread and this function, so a thread that finishes after the time limit
  // still has a promise to fulfil.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  // The work must not throw: nothing on this thread would catch it, and the process would end.
  std::thread([done, work]() mutable {
    work();
    done->set_value();
  }).detach();
  return future.wait_for(limit) == std::future_status::ready;
}

class Settings : public ::testing::Test {
 protected:
  // Has to match the folder the app itself works out from the test environment, because the tests
  // read and write the file here directly.
  fs::path dir() const { return env.root() / "appdata" / "com.cinderwell.wickmere"; }
  fs::path file() const { return dir() / "settings.json"; }

  // A fresh process's view: an app with an unloaded store.
  std::unique_ptr<MockApp> start() {
    auto app = std::make_unique<MockApp>();
    // Registering the store reads nothing; the file is loaded at first use. Tests can therefore
    // still put a file in place after start().
    app->states().manage(std::make_shared<SettingsStore>());
    return app;
  }
  std::vector<fs::path> set_aside_files() const {
    std::vector<fs::path> out;
    // Iterating over a missing folder would throw, and before the first save there is none.
    if (!fs::exists(dir())) return out;
    for (const auto& e : fs::directory_iterator(dir()))
      if (e.path().filename().string().starts_with("settings.unreadable-")) out.push_back(e.path());
    return out;
  }

  // GoogleTest builds a new fixture for each test, so no settings carry over from one to the next.
  wm::testing::TempEnv env;
};

TEST_F(Settings, FirstSetCreatesTheFolderAndTheFile) {
  auto app = start();
  ASSERT_FALSE(fs::exists(dir()));
  auto& store = wm::settings_store(*app);
  // Fetching the store must not load it.
  EXPECT_FALSE(store.loaded());
  EXPECT_EQ(store.set(*app, "TALLOWMARK_THEME_V1", "abyss"), std::nullopt);
  EXPECT_EQ(read_file(file()), "{\n  \"TALLOWMARK_THEME_V1\": \"abyss\"\n}");
  // No temporary file may stay behind after a good save.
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
  // Covers an empty key and value, a value that is itself JSON, and the control byte 01, which
  // JSON allows only in escaped form.
  const SettingsMap values{{"", ""},
                           {"TALLOWMARK_WINDOW_BOUNDS_V1", R"({"x":-5,"y":10,"width":640,"height":860})"},
                           {"quote\"back\\slash", "line\nbreak, àèìòù, 日本, \x01"}};
  {
    // The inner block ends the first app, so the values checked below can only come from disk.
    auto app = start();
    for (const auto& [k, v] : values) EXPECT_EQ(wm::settings_store(*app).set(*app, k, v), std::nullopt);
  }
  EXPECT_TRUE(json::accept(read_file(file())));
  auto app = start();
  for (const auto& [k, v] : values) EXPECT_EQ(wm::read_setting(*app, k), v) << k;
  EXPECT_EQ(wm::read_setting(*app, "absent"), std::nullopt);
  // Comparing the whole map also catches keys that nobody set.
  EXPECT_EQ(wm::load_settings_file(*app), values);
}

TEST_F(Settings, LaterDuplicateKeyWins) {
  write_file(file(), R"({"a": "first", "a": "second"})");
  auto app = start();
  EXPECT_EQ(wm::read_setting(*app, "a"), "second");
}

// The name becomes the end of the test's name, so it must be unique and made of letters and
// digits.
struct Unreadable {
  const char* name;
  std::string bytes;
};
void PrintTo(const Unreadable& p, std::ostream* os) { *os << p.name; }

class UnreadableFile : public Settings, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableFile, IsSetAsideAndTheStoreStartsEmpty) {
  const std::string bytes = GetParam().bytes;
  write_file(file(), bytes);
  // The name of the set-aside file carries the time in seconds. Taking the clock before and after
  // the first read gives the range it must fall in.
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  auto app = start();
  // This read triggers the load that moves the file away. The key is absent even where the bad
  // file has a readable "a", as in the trailing text row.
  EXPECT_EQ(wm::read_setting(*app, "a"), std::nullopt);
  const auto after =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();

  EXPECT_FALSE(fs::exists(file()));
  const auto aside = set_aside_files();
  ASSERT_EQ(aside.size(), 1u);
  std::smatch m;
  const std::string name = aside[0].filename().string();
  // Exactly one run of digits without a leading zero is accepted.
  ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(settings\.unreadable-([1-9][0-9]*)\.json)"))) << name;
  const long long secs = std::stoll(m[1]);
  EXPECT_GE(secs, before);
  EXPECT_LE(secs, after);
  // The content must be moved unchanged, so the user can still recover it.
  EXPECT_EQ(read_file(aside[0]), bytes);

  // The next change writes a new file with only what was set since.
  EXPECT_EQ(wm::settings_store(*app).set(*app, "b", "2"), std::nullopt);
  EXPECT_EQ(read_file(file()), "{\n  \"b\": \"2\"\n}");
}

// One member that is not a string makes the whole file unreadable, not just that member. The
// UTF-16 row gives its length, 2 bytes of mark and 9 characters of 2 bytes making 20, because the
// text contains zero bytes. The digit 1 is written \x31 there, since \0 followed by 1 would be
// read as a single octal escape.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnreadableFile,
    ::testing::Values(
        Unreadable{"NotJson", "a = 1"}, Unreadable{"Empty", ""}, Unreadable{"Array", R"(["a", "1"])"},
        Unreadable{"NumberMember", R"({"a": 1})"}, Unreadable{"NullMember", R"({"a": null})"},
        Unreadable{"Bom", "\xEF\xBB\xBF{\"a\": \"1\"}"}, Unreadable{"InvalidUtf8", "{\"a\": \"caf\xE9\"}"},
        Unreadable{"Utf16", std::string("\xFF\xFE{\0\"\0a\0\"\0:\0\"\0\x31\0\"\0}\0", 20)},
        Unreadable{"TrailingText", R"({"a": "1"} x)"}, Unreadable{"Comment", "{\"a\": \"1\"} // ok"}),
    [](const auto& info) { return info.param.name; });

TEST_F(Settings, MissingFileIsAnEmptyStoreAndNothingIsSetAside) {
  auto app = start();
  EXPECT_EQ(wm::read_setting(*app, "a"), std::nullopt);
  EXPECT_TRUE(set_aside_files().empty());
  // Reading alone must not create the file.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(Settings, UnchangedValuesAndAbsentKeysDoNotTouchTheFile) {
  auto app = start();
  auto& store = wm::settings_store(*app);
  store.set(*app, "a", "1");
  // A day back, so that any rewrite shows in the time stamp even if the file system's clock is
  // coarse.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(file(), old);

  EXPECT_EQ(store.set(*app, "a", "1"), std::nullopt);
  EXPECT_EQ(store.remove(*app, "absent"), std::nullopt);
  EXPECT_EQ(fs::last_write_time(file()), old);

  fs::remove(file());  // deleted from outside: the equal value still writes nothing
  EXPECT_EQ(store.set(*app, "a", "1"), std::nullopt);
  EXPECT_EQ(store.remove(*app, "absent"), std::nullopt);
  EXPECT_FALSE(fs::exists(file()));

  EXPECT_EQ(store.set(*app, "a", "2"), std::nullopt);  // a change writes everything again
  EXPECT_EQ(read_file(file()), "{\n  \"a\": \"2\"\n}");
}

TEST_F(Settings, AFailedSaveAnswersItsErrorAndMemoryKeepsTheValue) {
  auto app = start();
  auto& store = wm::settings_store(*app);
  // Loads the store and leaves a good file before descriptors run out, so that only the saves
  // below can fail.
  store.set(*app, "a", "1");
  {
    // The block limits the shortage; leaving it frees the descriptors for the save further down.
    NoFreeDescriptors full;  // nothing can be opened for the save
    EXPECT_EQ(store.set(*app, "a", "2"), std::string("Too many open files"));
    // A failed save does not roll back: the caller gets the error, and memory goes on with the new
    // value.
    EXPECT_EQ(store.get(*app, "a"), "2");
    EXPECT_EQ(store.remove(*app, "a"), std::string("Too many open files"));
    EXPECT_EQ(store.get(*app, "a"), std::nullopt);
  }
  EXPECT_EQ(read_file(file()), "{\n  \"a\": \"1\"\n}");  // the last good file is intact

  EXPECT_EQ(store.set(*app, "b", "3"), std::nullopt);  // the next good save writes everything
  // The removal of "a" never reached the disk on its own; this save carries it along because it
  // writes the whole map.
  EXPECT_EQ(read_file(file()), "{\n  \"b\": \"3\"\n}");
}

TEST_F(Settings, AReadOnlyFolderAnswersTheIoError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root; the directory case covers the failure";
  auto app = start();
  auto& store = wm::settings_store(*app);
  store.set(*app, "a", "1");
  // Without write permission on the folder no new file can be created in it, though the settings
  // file itself stays writable.
  fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(store.set(*app, "a", "2"), std::string("Permission denied"));
  EXPECT_EQ(store.get(*app, "a"), "2");
  // Deleting from a folder needs write access to it, so it is given back before the test ends.
  fs::permissions(dir(), fs::perms::owner_all);
}

TEST_F(Settings, TheCommandsAnswerNullValueOrTheSaveError) {
  auto app = start();
  wm::CommandTable table;
  wm::register_store_commands(table);
  app->set_command_handler(
      [&](wm::shell::App& a, wm::shell::Call c) { return wm::dispatch(table, a, std::move(c)); });
  // An absent key answers null, which is also what a successful set or remove answers; only the ok
  // flag and the error tell a failure.
  EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, nullptr);
  EXPECT_EQ(app->call("store_set", {{"key", "k"}, {"value", "v"}}).value, nullptr);
  EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, "v");
  {
    NoFreeDescriptors full;
    auto failed = app->call("store_set", {{"key", "k"}, {"value", "w"}});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "Too many open files");
    // Reading is served from memory and needs no descriptor.
    EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, "w");
    EXPECT_EQ(app->call("store_remove", {{"key", "k"}}).error, "Too many open files");
  }
  EXPECT_EQ(app->call("store_remove", {{"key", "nope"}}).value, nullptr);
  // The removal stands in memory although its save failed above.
  EXPECT_EQ(app->call("store_get", {{"key", "k"}}).value, nullptr);
}

// An app whose configuration folder lookup throws once, as an unexpected failure inside the lock.
class ThrowingApp : public MockApp {
 public:
  wm::shell::Result<fs::path> app_config_dir() override {
    // exchange reads and clears the flag in one step, so just the first lookup throws.
    if (throw_next.exchange(false)) throw std::runtime_error("lookup exploded");
    return MockApp::app_config_dir();
  }
  std::atomic<bool> throw_next{true};
};

TEST_F(Settings, AFailureInsideTheLockDoesNotBlockLaterUsers) {
  ThrowingApp app;
  SettingsStore store;
  EXPECT_THROW(store.set(app, "a", "1"), std::runtime_error);
  // If the exception had left the lock held, this call would never return.
  EXPECT_EQ(store.set(app, "a", "1"), std::nullopt);
  EXPECT_EQ(store.get(app, "a"), "1");
}

TEST_F(Settings, ConcurrentWritersAlwaysLeaveAValidFile) {
  auto app = start();
  auto& store = wm::settings_store(*app);
  std::atomic<bool> done{false};
  // The reader thread only counts; the verdict is given after it has been joined.
  std::atomic<int> invalid{0};
  std::thread reader([&] {
    while (!done) {
      std::error_code ec;
      // The file may not exist until the first save is done.
      if (!fs::exists(file(), ec)) continue;
      if (!json::accept(read_file(file()))) ++invalid;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // Values are unique to a thread and a step: thread 3 at step 7 writes 3007.
        store.set(*app, "shared", std::to_string(t * 1000 + i));
        store.set(*app, "own-" + std::to_string(t), std::to_string(i));
        // Removal happens at steps 0, 5 and so on up to 35. The last step, 39, is no multiple of
        // 5, so every own key ends as "39".
        if (i % 5 == 0) store.remove(*app, "own-" + std::to_string(t));
      }
    });
  }
  for (auto& w : writers) w.join();
  // Set only after the writers are joined, so the reader watches until the last save.
  done = true;
  reader.join();
  EXPECT_EQ(invalid, 0);
  auto fresh = start();
  SettingsMap expected;
  for (int t = 0; t < 8; ++t) expected["own-" + std::to_string(t)] = "39";
  // Which thread writes "shared" last depends on scheduling. The value is taken from memory, and
  // the file must agree with it.
  expected["shared"] = *store.get(*app, "shared");
  EXPECT_EQ(wm::load_settings_file(*fresh), expected);
}

TEST_F(Settings, AWriterKilledMidSaveNeverLosesTheLastSavedValue) {
  // The fixed seed repeats the same waiting amounts on every run; the exact moment of each kill
  // still varies.
  std::mt19937 random(12345);
  long long last_acknowledged = 0;
  for (int round = 0; round < 25; ++round) {
    // The child reports finished saves through this pipe, and what it wrote stays readable after
    // its death.
    int ack[2];
    ASSERT_EQ(::pipe(ack), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ack[0]);
      // The child builds its own app after the fork, so it starts from what the previous round
      // left on disk.
      auto app = start();
      auto& store = wm::settings_store(*app);
      const std::string big(20000, 'x');  // long enough that saves are often caught half-way
      // The loop has no end of its own: the child leaves by the kill or by _exit, which skips
      // destructors and so leaves the shared test folder alone.
      for (long long i = last_acknowledged + 1;; ++i) {
        // set returns a value only on failure, so a true condition means a save went wrong.
        if (store.set(*app, "counter", std::to_string(i)) ||
            store.set(*app, "padding", big + std::to_string(i)))
          ::_exit(2);
        // Sent after both saves have returned, so any number the parent reads must already be on
        // disk.
        if (::write(ack[1], &i, sizeof(i)) != sizeof(i)) ::_exit(3);
      }
    }
    ::close(ack[1]);
    // Let it write a little, a different amount each round, then kill it without warning.
    long long seen = 0;
    // Between 1 and 20 acknowledgements.
    const int wanted = 1 + static_cast<int>(random() % 20);
    // Each read waits for the child. It can end early only because the parent has closed its own
    // writing end, so a dead child shows as end of file.
    for (int n = 0; n < wanted && ::read(ack[0], &seen, sizeof(seen)) == sizeof(seen); ++n)
      last_acknowledged = seen;
    ::usleep(random() % 3000);
    ::kill(child, SIGKILL);
    // Once the child is reaped, the pipe is drained below, so acknowledgements sent just before
    // the kill count as well.
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(ack[0], &seen, sizeof(seen)) == sizeof(seen)) last_acknowledged = seen;
    ::close(ack[0]);
    // Any ending other than by the signal means a save or a pipe write failed in the child.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own with " << status;

    auto app = start();
    const auto value = wm::read_setting(*app, "counter");
    ASSERT_TRUE(set_aside_files().empty()) << "round " << round << " left an unreadable file";
    ASSERT_TRUE(value.has_value()) << "round " << round;
    // The value may be ahead: a child killed after saving counter 8 but before reporting it leaves
    // 7 acknowledged and 8 on disk.
    EXPECT_GE(std::stoll(*value), last_acknowledged) << "round " << round;
    // The next child counts on from the value on disk, so the counter never goes back.
    last_acknowledged = std::stoll(*value);
  }
}

TEST_F(Settings, AFileThatCannotBeReadIsKeptAndNeverSavedOver) {
  const std::string saved = "{\n  \"a\": \"1\"\n}";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make_unreadable, undo;
  };
  // An optional lets the two lambdas begin and end the shortage at chosen moments: emplace takes
  // the descriptors, reset gives them back.
  std::optional<NoFreeDescriptors> full;
  const Case cases[] = {
      {"no descriptors left", [&](const fs::path&) { full.emplace(); },
       [&](const fs::path&) { full.reset(); }},
      {"no access", [](const fs::path& f) { fs::permissions(f, fs::perms::none); },
       [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write); }},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "no access" && ::geteuid() == 0) continue;  // root reads it anyway
    write_file(file(), saved);
    auto app = start();
    auto& store = wm::settings_store(*app);
    c.make_unreadable(file());
    EXPECT_EQ(store.get(*app, "a"), std::nullopt) << c.name;  // loads now, and fails to read
    c.undo(file());
    // The file is readable again by now, but the store has never seen its content. Saving only "b"
    // would wipe out "a", so the store has to refuse.
    const auto error = store.set(*app, "b", "2");
    ASSERT_TRUE(error.has_value()) << c.name;
    EXPECT_EQ(store.get(*app, "b"), "2") << c.name;
    EXPECT_TRUE(error == std::optional<std::string>("Too many open files") ||
                error == std::optional<std::string>("Permission denied"))
        << c.name << ": " << *error;
    // The refusal lasts for the life of the store and keeps giving the same error.
    EXPECT_EQ(store.remove(*app, "b"), error) << c.name;
    EXPECT_EQ(read_file(file()), saved) << c.name;
    EXPECT_TRUE(set_aside_files().empty()) << c.name;
    // The next start reads it as it was.
    EXPECT_EQ(wm::read_setting(*start(), "a"), "1") << c.name;
  }
}

TEST_F(Settings, OddFilesAreSetAsideWithoutHangingOrFillingMemory) {
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  // Opening a pipe for reading waits for a writer, the devices never reach an end, and a folder
  // cannot be read as a file. A plain open and read to the end would hang or fill memory on some
  // of these.
  const Case cases[] = {
      {"pipe", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
      {"link to an endless device", [&] { fs::create_symlink("/dev/zero", file()); }},
      {"link to a random device", [&] { fs::create_symlink("/dev/urandom", file()); }},
      {"folder", [&] { fs::create_directory(file()); }},
      {"larger than the cap",
       [&] {
         write_file(file(), "{}");
         fs::resize_file(file(), wm::kMaxSettingsFile + 1);  // sparse: nothing is written
       }},
  };
  for (const auto& c : cases) {
    // Clears what the previous case set aside, so the count of one below holds for each case.
    fs::remove_all(dir());
    fs::create_directories(dir());
    c.make();
    auto app = start();
    // Starts as something other than empty, so the check below proves that the read really
    // answered.
    std::optional<std::string> value = "unset";
    ASSERT_TRUE(finishes_within(std::chrono::seconds(20), [&] { value = wm::read_setting(*app, "a"); }))
        << c.name << " never answered";
    EXPECT_EQ(value, std::nullopt) << c.name;
    EXPECT_EQ(set_aside_files().size(), 1u) << c.name;
    // With the odd entry out of the way, saving works as in a new folder.
    EXPECT_EQ(wm::settings_store(*app).set(*app, "b", "2"), std::nullopt) << c.name;
    EXPECT_EQ(read_file(file()), "{\n  \"b\": \"2\"\n}") << c.name;
  }
}

TEST_F(Settings, AValueOverTheCapIsRefusedAndNothingChanges) {
  auto app = start();
  auto& store = wm::settings_store(*app);
  store.set(*app, "a", "1");
  // A value exactly as long as the constant is already refused. Unlike a failed save, this refusal
  // leaves memory as it was too.
  const auto error = store.set(*app, "a", std::string(wm::kMaxSettingsValue, 'x'));
  EXPECT_EQ(error, std::optional<std::string>("the value is too large to store (at most 16 MiB)"));
  EXPECT_EQ(store.get(*app, "a"), "1");
  EXPECT_EQ(read_file(file()), "{\n  \"a\": \"1\"\n}");
}

TEST_F(Settings, ALinkedFileIsWrittenThroughTheLink) {
  // As dotfile managers keep it: settings.json links to a file in another folder.
  const fs::path kept = env.root() / "dotfiles" / "wickmere-settings.json";
  write_file(kept, R"({"a": "1"})");
  // Sets known permissions, so the check after the save can tell whether they were kept.
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(dir());
  // The link's target is relative and is resolved from the link's own folder, not from the working
  // directory.
  fs::create_symlink(fs::relative(kept, dir()), file());
  auto app = start();
  EXPECT_EQ(wm::read_setting(*app, "a"), "1");
  EXPECT_EQ(wm::settings_store(*app).set(*app, "b", "2"), std::nullopt);
  // A save that renamed a new file over settings.json would have replaced the link with a plain
  // file.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_file(kept), "{\n  \"a\": \"1\",\n  \"b\": \"2\"\n}");
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // A temporary file left next to the link's target would show up here.
  for (const auto& e : fs::directory_iterator(kept.parent_path()))
    EXPECT_EQ(e.path().filename(), kept.filename()) << "left behind: " << e.path();
}

TEST_F(Settings, TwoWriterProcessesKilledInALoopAlwaysLeaveAReadableFile) {
  // Two instances can run at once when the single-instance rule gives way; each writes its own
  // keys as fast as it can, while this process reads the file, and then both are killed.
  std::mt19937 random(4242);
  // Torn reads are counted rather than asserted, so the final message can set them against the
  // number of reads.
  int torn_reads = 0, reads = 0;
  for (int round = 0; round < 150; ++round) {
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
      writers[w] = ::fork();
      ASSERT_GE(writers[w], 0);
      if (writers[w] == 0) {
        auto app = start();
        auto& store = wm::settings_store(*app);
        // The writers differ in length and letter, 8000 times "a" and 12000 times "b", so
        // overlapping writes to one file would hardly pass as valid JSON.
        const std::string big(8000 + 4000 * w, static_cast<char>('a' + w));
        for (long i = 0;; ++i) store.set(*app, "writer-" + std::to_string(w), big + std::to_string(i));
      }
    }
    // Between 2 and 16 milliseconds, so the kills land at different points of a save.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 + random() % 15);
    while (std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      if (!fs::exists(file(), ec)) continue;
      ++reads;
      if (!json::accept(read_file(file()))) ++torn_reads;
    }
    // Both are signalled before either is waited for, so neither gets to write on alone for long.
    for (pid_t p : writers) ::kill(p, SIGKILL);
    for (pid_t p : writers) ::waitpid(p, nullptr, 0);
    if (!fs::exists(file())) continue;  // killed before either finished a save
    ASSERT_TRUE(json::accept(read_file(file()))) << "round " << round << ": " << read_file(file()).size();
    // Loading through the store checks more than JSON syntax: a file it could not use would be set
    // aside and be found below.
    auto app = start();
    (void)wm::read_setting(*app, "writer-0");
    ASSERT_TRUE(set_aside_files().empty()) << "round " << round;
  }
  EXPECT_EQ(torn_reads, 0) << "of " << reads << " reads";
}

}  // namespace
