#include <pthread.h>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/crash_log.h"
#include "overlay/overlay_state.h"
#include "shell/mock_runtime.h"
#include "speech/speech_stubs.h"
#include "store/settings_store.h"
#include "store/store_commands.h"
#include "test_env.h"

namespace {

using wm::shell::mock::MockApp;
using wm::shell::mock::MockBuilder;
using wm::shell::mock::MockBuilderOptions;
using wm::testing::read_file;

class NamedPlugin : public wm::shell::Plugin {
 public:
  NamedPlugin(std::string name, std::optional<std::string> error)
      : name_(std::move(name)), error_(std::move(error)) {}
  std::string name() const override { return name_; }
  std::optional<std::string> start(wm::shell::App&) override { return error_; }

 private:
  std::string name_;
  std::optional<std::string> error_;
};

// Hands run_app a builder while the test keeps the MockBuilder to look at afterwards.
class SharedBuilder : public wm::shell::Builder {
 public:
  explicit SharedBuilder(std::shared_ptr<MockBuilder> b) : b_(std::move(b)) {}
  void plugin(std::unique_ptr<wm::shell::Plugin> p) override { b_->plugin(std::move(p)); }
  wm::shell::ManagedStates& states() override { return b_->states(); }
  void setup(wm::shell::SetupHandler h) override { b_->setup(std::move(h)); }
  void on_window_event(wm::shell::WindowEventHandler h) override { b_->on_window_event(std::move(h)); }
  void on_command(wm::shell::CommandHandler h) override { b_->on_command(std::move(h)); }
  wm::shell::Result<int> run(std::shared_ptr<const wm::shell::Context> c) override {
    return b_->run(std::move(c));
  }
  std::string shell_name() const override { return b_->shell_name(); }

 private:
  std::shared_ptr<MockBuilder> b_;
};

class Startup : public ::testing::Test {
 public:
  // Parts with every plug-in slot filled by a named stand-in; fail_plugin makes that one fail.
  wm::StartupParts parts(MockBuilderOptions options = {}, const std::string& fail_plugin = "") {
    builder = std::make_shared<MockBuilder>(std::move(options));
    wm::StartupParts p;
    p.make_builder = [b = builder] { return std::make_unique<SharedBuilder>(b); };
    auto stand_in = [fail_plugin](const char* name) {
      return [name, fail_plugin]() -> std::unique_ptr<wm::shell::Plugin> {
        return std::make_unique<NamedPlugin>(
            name, name == fail_plugin ? std::optional<std::string>("no portal") : std::nullopt);
      };
    };
    p.single_instance = stand_in("single-instance");
    p.dialogs = stand_in("dialogs");
    p.global_shortcuts = stand_in("global-shortcut");
    p.updater = stand_in("updater");
    p.process = stand_in("process");
    p.url_opener = stand_in("opener");
    p.setup = [this](wm::shell::App&) {
      ++setups;
      return std::optional<std::string>();
    };
    p.command_table = [] {
      wm::CommandTable t;
      wm::register_store_commands(t);
      return t;
    };
    p.build_context = [] { return wm::shell::Context{}; };
    return p;
  }
  std::string crash_file() const { return read_file(env.root() / "appdata/Wickmere/logs/crash.txt"); }

  wm::testing::TempEnv env;
  std::shared_ptr<MockBuilder> builder;
  int setups = 0;
};

std::string state(const std::type_info& t) { return std::string("state:") + t.name(); }

TEST_F(Startup, AssemblesTheShellInItsOrder) {
  EXPECT_EQ(wm::run_app(parts()), 0);
  const std::vector<std::string> expected = {"plugin:single-instance",
                                             "plugin:dialogs",
                                             "plugin:global-shortcut",
                                             "plugin:updater",
                                             "plugin:process",
                                             state(typeid(wm::OverlayState)),
                                             state(typeid(wm::VoiceState)),
                                             state(typeid(wm::SettingsStore)),
                                             state(typeid(wm::TtsOfflineState)),
                                             "plugin:opener",
                                             "setup",
                                             "window_event",
                                             "command",
                                             "run"};
  EXPECT_EQ(builder->log(), expected);
  EXPECT_EQ(setups, 1);
  ASSERT_NE(builder->context(), nullptr);
  EXPECT_FALSE(builder->app().states().get<wm::SettingsStore>()->loaded());  // read on first use
  EXPECT_EQ(builder->app().states().get<wm::OverlayState>()->active_game(), "poe2");
}

TEST_F(Startup, TheStatesAndCommandsAreThereForTheFirstCall) {
  MockBuilderOptions options;
  std::vector<wm::shell::Answer> answers;
  options.on_ready = [&](MockApp& app) {
    answers.push_back(app.call("store_set", {{"key", "K"}, {"value", "v"}}));
    answers.push_back(app.call("store_get", {{"key", "K"}}));
    answers.push_back(app.call("Store_get", {{"key", "K"}}));
    app.exit(0);
  };
  EXPECT_EQ(wm::run_app(parts(std::move(options))), 0);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[0].ok);
  EXPECT_EQ(answers[1].value, "v");
  EXPECT_EQ(answers[2].error, "Command Store_get not found");
}

TEST_F(Startup, TheLoopsExitCodeIsTheProcesss) {
  MockBuilderOptions options;
  options.on_ready = [](MockApp& app) { app.run_on_main([&app] { app.exit(0); }); };
  EXPECT_EQ(wm::run_app(parts(std::move(options))), 0);
}

TEST_F(Startup, ShellFailuresEndWithOneAndTheCrashLog) {
  struct Case {
    const char* name;
    std::function<wm::StartupParts(Startup&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"plugin", [](Startup& s) { return s.parts({}, "dialogs"); },
       "error while running mock application: plugin dialogs failed to start: no portal"},
      {"loop",
       [](Startup& s) {
         MockBuilderOptions o;
         o.start_error = "cannot open display";
         return s.parts(std::move(o));
       },
       "error while running mock application: cannot open display"},
      {"setup",
       [](Startup& s) {
         auto p = s.parts();
         p.setup = [](wm::shell::App&) { return std::optional<std::string>("no main window"); };
         return p;
       },
       "error while running mock application: no main window"},
      {"no shell",
       [](Startup& s) {
         auto p = s.parts();
         p.make_builder = [] { return std::unique_ptr<wm::shell::Builder>(); };
         return p;
       },
       "error while running web-view application: no web-view shell is available on this system"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(wm::run_app(c.make(*this)), 1) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("Tallowmark crashed: ") + c.message + "\n");
    EXPECT_EQ(crash_file(), c.message) << c.name;
  }
}

TEST_F(Startup, AContextFaultEndsWith101BeforeTheShellRuns) {
  auto p = parts();
  p.build_context = []() -> wm::shell::Context { wm::fault("asset table is corrupt"); };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(wm::run_app(std::move(p)), 101);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string crash = crash_file();
  EXPECT_TRUE(crash.ends_with(": asset table is corrupt")) << crash;
  EXPECT_EQ(err, "Tallowmark crashed: " + crash +
                     "\nwickmere: the generated application context failed while it was being created\n");
  EXPECT_EQ(builder->log().back(), "command");  // the shell never ran: no window
  EXPECT_EQ(setups, 0);
}

TEST_F(Startup, TheContextIsBuiltOnANamedThreadWithAnEightMegabyteStack) {
  auto p = parts();
  std::string name;
  size_t stack = 0;
  bool on_caller = true;
  const pthread_t caller = pthread_self();
  p.build_context = [&] {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    name = buffer;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    on_caller = pthread_equal(caller, pthread_self());
    return wm::shell::Context{};
  };
  EXPECT_EQ(wm::run_app(std::move(p)), 0);
  EXPECT_EQ(name, "gen-context");
  EXPECT_GE(stack, size_t{8388608});
  EXPECT_FALSE(on_caller);
}

}  // namespace
