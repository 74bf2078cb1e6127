#include "account/commands.h"

#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "shell/mock_runtime.h"

namespace wm {
namespace {

using shell::json;

class AccountCommands : public ::testing::Test {
 protected:
  AccountCommands() { register_account_commands(table_); }

  Answer call(const std::string& name, json args) {
    app_.set_command_handler(
        [this](shell::App& a, shell::Call c) { return dispatch(table_, a, std::move(c)); });
    return app_.call(name, std::move(args));
  }

  CommandTable table_;
  shell::mock::MockApp app_;
};

TEST_F(AccountCommands, RunOnThePoolForBlockingWork) {
  for (const char* name :
       {"account_begin_link", "account_poll_link", "account_status", "account_unlink", "account_poe_token",
        "addons_poe_leagues", "addons_poe_stash_list", "addons_poe_stash_tab"}) {
    ASSERT_NE(table_.find(name), nullptr) << name;
    EXPECT_EQ(table_.find(name)->runs, Runs::TaskAndPool) << name;
  }
}

TEST_F(AccountCommands, RefuseMissingOrMistypedArgumentsBeforeAnyWork) {
  const std::pair<const char*, json> calls[] = {
      {"account_poll_link", json::object()},
      {"addons_poe_stash_list", {{"league", 5}}},
      {"addons_poe_stash_tab", {{"league", "Standard"}}},
      {"addons_poe_stash_tab", {{"league", "Standard"}, {"stashId", "a"}, {"parentId", 3}}},
  };
  for (const auto& [name, args] : calls) {
    const Answer a = call(name, args);
    EXPECT_FALSE(a.ok) << name;
    EXPECT_TRUE(a.error.starts_with("invalid args `")) << name << ": " << a.error;
  }
}

}  // namespace
}  // namespace wm
