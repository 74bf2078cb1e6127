/*
 * Checks the mock application that other tests can run host code on: the builder's start-up
 * sequence, window events and forced failures, and the end of its loop. Builder tests go through
 * run(), which starts plug-ins, then calls setup, then loops until an exit code is set. MockApp
 * tests drive the object directly.
 */
#include <gtest/gtest.h>

#include "shell/mock_runtime.h"
#include "test_env.h"

namespace {

using wm::shell::WindowEventKind;
using wm::shell::mock::MockApp;
using wm::shell::mock::MockBuilder;
using wm::shell::mock::MockBuilderOptions;

// Notes its name before returning its error, so a plug-in that fails still appears in the list.
class Recorder : public wm::shell::Plugin {
 public:
  Recorder(std::string name, std::vector<std::string>& started, std::optional<std::string> error = {})
      : name_(std::move(name)), started_(started), error_(std::move(error)) {}
  std::string name() const override { return name_; }
  std::optional<std::string> start(wm::shell::App&) override {
    started_.push_back(name_);
    return error_;
  }

 private:
  std::string name_;
  // Refers to the test's own vector, shared by its recorders to show their order; it must outlive
  // the builder that owns them.
  std::vector<std::string>& started_;
  std::optional<std::string> error_;
};

TEST(MockBuilder, StartsPluginsInOrderAndStopsAtTheFirstFailure) {
  wm::testing::TempEnv env;
  std::vector<std::string> started;
  MockBuilder builder;
  builder.plugin(std::make_unique<Recorder>("a", started));
  builder.plugin(std::make_unique<Recorder>("b", started, "broken"));
  builder.plugin(std::make_unique<Recorder>("c", started));
  bool setup_ran = false;
  builder.setup([&](wm::shell::App&) {
    setup_ran = true;
    return std::optional<std::string>();
  });
  auto result = builder.run(nullptr);
  EXPECT_FALSE(result.ok());
  // The builder adds the plug-in's name to the bare "broken". "c" is never started, and setup is
  // skipped.
  EXPECT_EQ(result.error, "plugin b failed to start: broken");
  EXPECT_EQ(started, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(setup_ran);
}

TEST(MockBuilder, RunsSetupOnTheMainLoopAndReturnsTheExitCode) {
  wm::testing::TempEnv env;
  MockBuilderOptions options;
  // Goes through a spawned task and back to the main thread before exiting, so the code 3 shows
  // that both routes work while run() is looping.
  options.on_ready = [](MockApp& app) { app.spawn([&app] { app.run_on_main([&app] { app.exit(3); }); }); };
  MockBuilder builder(std::move(options));
  bool setup_on_main = false;
  builder.setup([&](wm::shell::App&) {
    setup_on_main = builder.app().on_main_thread();
    return std::optional<std::string>();
  });
  auto result = builder.run(nullptr);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result.value, 3);
  EXPECT_TRUE(setup_on_main);
}

TEST(MockApp, ClosingAWindowTellsTheHandlerAndRemovesIt) {
  wm::testing::TempEnv env;
  MockApp app;
  std::vector<std::pair<std::string, WindowEventKind>> events;
  app.set_window_event_handler([&](wm::shell::App&, wm::shell::Window& w, const wm::shell::WindowEvent& e) {
    events.emplace_back(w.label(), e.kind);
  });
  wm::shell::WindowOptions options;
  options.label = "main";
  ASSERT_TRUE(app.create_window(options).ok());
  EXPECT_FALSE(app.create_window(options).ok());  // labels are unique
  ASSERT_TRUE(app.get_window("main")->close().ok());
  // Order matters: the handler hears of the request while the window still exists, then of its
  // end.
  EXPECT_EQ(events, (decltype(events){{"main", WindowEventKind::CloseRequested},
                                      {"main", WindowEventKind::Destroyed}}));
  EXPECT_EQ(app.get_window("main"), nullptr);
}

TEST(MockApp, WindowOperationsFailOnRequest) {
  wm::testing::TempEnv env;
  MockApp app;
  wm::shell::WindowOptions options;
  options.label = "widget-hud";
  auto created = app.create_window(options);
  ASSERT_TRUE(created.ok());
  auto window = std::static_pointer_cast<wm::shell::mock::MockWindow>(*created.value);
  // Applies to the next call of that name only; the second set_focus() succeeds, and calls() lists
  // both, the failed one included.
  window->fail_next("set_focus", "not allowed");
  EXPECT_EQ(window->set_focus().error, "not allowed");
  EXPECT_TRUE(window->set_focus().ok());
  EXPECT_EQ(window->calls(), (std::vector<std::string>{"set_focus", "set_focus"}));
}

TEST(MockApp, LoopCanEndWhenIdle) {
  wm::testing::TempEnv env;
  MockApp app;
  int ran = 0;
  app.spawn([&] { app.run_on_main([&] { ++ran; }); });
  // The spawned task queues main-thread work in turn, so the loop may call itself idle only after
  // that has run too.
  EXPECT_EQ(app.run_loop(true), 0);
  EXPECT_EQ(ran, 1);
}

}  // namespace
