/*
 * Drives the price check commands through a mock shell, from a call by name through the command
 * table to the answer. A scripted clipboard stands in for the system's, so its text, its error and
 * its silence can each be played, and it notes which thread asked it. A second set of calls sends
 * bad arguments and compares the exact error texts, which also shows which argument is checked
 * first.
 */
#include <gtest/gtest.h>

#include <future>

#include "app/command_registry.h"
#include "core/dispatcher.h"
#include "price_check/commands.h"
#include "shell/mock_runtime.h"

namespace {

using namespace std::chrono_literals;
using wm::shell::Result;

// A shell whose clipboard answers what the test says, or never.
class ClipboardApp : public wm::shell::mock::MockApp {
 public:
  // Left unset, the read is accepted but `done` is never called, which is how a test plays a
  // clipboard that stays silent.
  std::optional<Result<std::string>> answer;
  bool read_on_main = false;
  void read_clipboard_text(std::function<void(Result<std::string>)> done) override {
    // Noted before `done` runs, so the flag is already set when the answer reaches the caller.
    read_on_main = on_main_thread();
    if (answer) done(*answer);
  }
};

TEST(PriceCheckClipboard, AnswersTheTextOrTheClipboardsError) {
  const auto table = std::make_shared<wm::CommandTable>(wm::make_command_table());
  struct Case {
    std::optional<Result<std::string>> clipboard;
    bool ok;
    std::string want;
  };
  // Text comes back byte for byte, CRLF line ends included, while an error gets the command's own
  // prefix in front of the clipboard's words.
  const std::vector<Case> cases = {
      {Result<std::string>::success("Rarity: Rare\r\nDoom Loop\r\n"), true, "Rarity: Rare\r\nDoom Loop\r\n"},
      {Result<std::string>::failure("the clipboard is empty or holds no text"), false,
       "Appunti vuoti o non testuali: the clipboard is empty or holds no text"},
  };
  for (const auto& c : cases) {
    ClipboardApp app;
    app.answer = c.clipboard;
    app.set_command_handler([table](wm::shell::App& a, wm::shell::Call call) {
      return wm::dispatch(*table, a, std::move(call));
    });
    const auto answer = app.call("price_check_clipboard", wm::shell::json::object());
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(c.ok ? answer.value.get<std::string>() : answer.error, c.want);
    EXPECT_TRUE(app.read_on_main);
  }
}

TEST(PriceCheckClipboard, AClipboardThatNeverAnswersCostsOnlyTheLimit) {
  ClipboardApp app;
  // The read blocks its thread for up to 50 ms, so it runs on another one while this thread keeps
  // pumping the app. Without the pump, work handed to the main thread would not run.
  auto read = std::async(std::launch::async, [&] { return wm::price_check::read_clipboard(app, 50ms); });
  while (read.wait_for(1ms) != std::future_status::ready) app.pump();
  const auto answer = read.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.error.starts_with("Appunti vuoti o non testuali: ")) << answer.error;
}

}  // namespace

namespace {

TEST(PriceCheckCommands, DecodeTheirArgumentsInOrder) {
  const auto table = std::make_shared<wm::CommandTable>(wm::make_command_table());
  wm::shell::mock::MockApp app;
  app.set_command_handler(
      [table](wm::shell::App& a, wm::shell::Call call) { return wm::dispatch(*table, a, std::move(call)); });
  const std::vector<std::pair<std::string, wm::shell::json>> cases = {
      {"price_check_search", wm::shell::json::object()},
      {"price_check_search", {{"league", "Standard"}}},
      {"price_check_search", {{"league", 5}, {"queryJson", "{}"}}},
      {"price_check_data", {{"kind", nullptr}}},
  };
  // Matched to `cases` by index. With no arguments at all the error names `league`, so that one is
  // decoded before `queryJson`.
  const std::vector<std::string> want = {
      "invalid args `league` for command `price_check_search`: command price_check_search missing required "
      "key league",
      "invalid args `queryJson` for command `price_check_search`: command price_check_search missing "
      "required key queryJson",
      "invalid args `league` for command `price_check_search`: invalid type: integer `5`, expected a string",
      "invalid args `kind` for command `price_check_data`: invalid type: null, expected a string",
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto answer = app.call(cases[i].first, cases[i].second);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, want[i]);
  }
  // "Stats" decodes well as a string, so this refusal comes from the command itself and not from
  // the argument decoding.
  EXPECT_EQ(app.call("price_check_data", {{"kind", "Stats"}}).error, "Dato del trade sconosciuto.");
}

}  // namespace
