/*
 * Sends update_supported through a mock app into the real command table and expects true for empty
 * and for extra arguments.
 */
#include <gtest/gtest.h>

#include "app/command_registry.h"
#include "core/dispatcher.h"
#include "shell/mock_runtime.h"
#include "test_env.h"

namespace {

TEST(UpdateCommands, UpdateSupportedAnswersTrueWhateverItIsGiven) {
  // Declared first, so the redirected folders exist before the table is made and are removed last.
  wm::testing::TempEnv env;
  wm::CommandTable table = wm::make_command_table();
  wm::shell::mock::MockApp app;
  app.set_command_handler(
      [&](wm::shell::App& a, wm::shell::Call c) { return wm::dispatch(table, a, std::move(c)); });
  for (const auto& args : {wm::json::object(), wm::json{{"extra", 1}}}) {
    const auto answer = app.call("update_supported", args);
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, true);
  }
}

}  // namespace
