// The log commands registered in a table of their own and called through the dispatcher, as
// the page calls them, with a temporary folder for the logs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/commands.h"
#include "core/dispatcher.h"
#include "log/log_commands.h"
#include "log_test_support.h"
#include "shell/mock_runtime.h"

namespace wm::log::testing {

class LogCommandsTest : public ::testing::Test {
 protected:
  LogCommandsTest() { register_log_commands(table_); }

  // Through the dispatcher, so that each command runs where its table entry says.
  Answer call(const std::string& name, shell::json args) {
    app_.set_command_handler(
        [this](shell::App& a, shell::Call c) { return dispatch(table_, a, std::move(c)); });
    return app_.call(name, std::move(args));
  }

  CommandTable table_;
  shell::mock::MockApp app_;
  TempDir dir_;
};

}  // namespace wm::log::testing
