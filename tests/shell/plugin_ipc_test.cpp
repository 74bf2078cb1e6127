#include "shell/plugin_ipc.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "case_name.h"
#include "plugin_fakes.h"
#include "shell/plugin_window.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::make_call;

struct EnvelopeCase {
  const char* body;
  bool ok;
  const char* cmd;
  bool bytes;
};
void PrintTo(const EnvelopeCase& p, std::ostream* os) {
  *os << std::string(p.ok ? "read " : "refused ") + p.body;
}

class Envelopes : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelopes, ParseOrFailClearly) {
  const auto& c = GetParam();
  auto e = parse_envelope(c.body);
  ASSERT_EQ(e.ok(), c.ok) << c.body << ": " << e.error;
  if (!c.ok) {
    EXPECT_EQ(e.error.rfind("invalid message: ", 0), 0u) << e.error;
    return;
  }
  EXPECT_EQ(e.value->cmd, c.cmd);
  EXPECT_EQ(e.value->bytes_payload, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Envelopes,
    ::testing::Values(EnvelopeCase{R"({"cmd":"store_get","args":{"key":"K"}})", true, "store_get", false},
                      EnvelopeCase{R"({"cmd":"store_get"})", true, "store_get", false},
                      EnvelopeCase{R"({"cmd":"store_get","args":null})", true, "store_get", false},
                      EnvelopeCase{R"({"cmd":"put","args":[0,1,255]})", true, "put", true},
                      EnvelopeCase{R"({"cmd":"put","args":[]})", true, "put", true},
                      EnvelopeCase{R"({"cmd":"put","args":[256]})", false, "", false},
                      EnvelopeCase{R"({"cmd":"put","args":[-1]})", false, "", false},
                      EnvelopeCase{R"({"cmd":"put","args":[1.5]})", false, "", false},
                      EnvelopeCase{R"({"cmd":"put","args":"text"})", false, "", false},
                      EnvelopeCase{R"({"args":{}})", false, "", false},
                      EnvelopeCase{R"({"cmd":7})", false, "", false},
                      EnvelopeCase{R"({"cmd":""})", false, "", false},
                      EnvelopeCase{R"(["cmd"])", false, "", false},
                      EnvelopeCase{"{not json", false, "", false}, EnvelopeCase{"", false, "", false}),
    WM_CASE_NAME(std::string(p.ok ? "read " : "refused ") + p.body));

TEST(SplitOp, NamesAreaAndOp) {
  EXPECT_EQ(split_op("plugin:window|close").area, "window");
  EXPECT_EQ(split_op("plugin:window|close").op, "close");
  EXPECT_EQ(split_op("plugin:global-shortcut|register").area, "global-shortcut");
  for (const char* bad : {"store_get", "plugin:window", "plugin:|close", "plugin:window|", "Plugin:window|x"})
    EXPECT_TRUE(split_op(bad).area.empty()) << bad;
}

TEST(OnceReply, AnswersOnceAndAFallbackWhenDropped) {
  std::vector<Answer> sent;
  {
    Reply r = once_reply([&](Answer a) { sent.push_back(std::move(a)); }, "no answer");
    Reply copy = r;
    r(Answer::success(1));
    copy(Answer::success(2));
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value, 1);
  sent.clear();
  {
    Reply r = once_reply([&](Answer a) { sent.push_back(std::move(a)); }, "no answer");
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].error, "no answer");
}

constexpr const char* kOwn = "wickmere://localhost/";

class Router : public ::testing::Test {
 protected:
  Router()
      : router(app.context()->permissions, [this](App&, Call call) {
          commands_seen.push_back(call.name);
          if (call.name == "throws") throw std::runtime_error("disk full");
          if (call.name != "known") return false;
          call.reply(Answer::success("done"));
          return true;
        }) {
    router.add_area("window", [this](App& a, Call& c) {
      areas_seen.push_back(c.name);
      return handle_window_op(a, c);
    });
    app.add("main");
    app.add("widget-hud");
  }
  Answer route(const std::string& name, const std::string& window, const std::string& page = kOwn,
               json args = json::object()) {
    answers.clear();
    router.route(app, make_call(name, std::move(args), window, answers), page);
    EXPECT_EQ(answers.size(), 1u) << name;
    return answers.empty() ? Answer::failure("none") : answers[0];
  }

  FakeApp app;
  CallRouter router;
  std::vector<Answer> answers;
  std::vector<std::string> commands_seen, areas_seen;
};

TEST_F(Router, HostCommandsPassOrAreNotFound) {
  EXPECT_EQ(route("known", "widget-hud").value, "done");
  EXPECT_EQ(route("missing", "main").error, "Command missing not found");
  EXPECT_EQ(route("throws", "main").error, "disk full");
}

TEST_F(Router, RefusalsNeverReachAHandler) {
  EXPECT_EQ(route("known", "main", "https://example.com/").error, "Command known not allowed by ACL");
  EXPECT_EQ(route("plugin:window|minimize", "widget-hud").error,
            "Command plugin:window|minimize not allowed by ACL");
  EXPECT_EQ(route("plugin:window|maximize", "main").error,
            "Command plugin:window|maximize not allowed by ACL");
  EXPECT_TRUE(commands_seen.empty());
  EXPECT_TRUE(areas_seen.empty());
}

TEST_F(Router, GrantedOpsWithoutAnAreaAreNotFound) {
  // Granted in the table, but nothing here handles the area.
  EXPECT_EQ(route("plugin:tray|new", "main").error, "Command plugin:tray|new not found");
}

TEST_F(Router, TheChecksAreMadeAgainstTheCallerNotTheTarget) {
  // main may minimize a widget; a widget may not minimize main.
  EXPECT_TRUE(route("plugin:window|minimize", "main", kOwn, {{"label", "widget-hud"}}).ok);
  EXPECT_FALSE(route("plugin:window|minimize", "widget-hud", kOwn, {{"label", "main"}}).ok);
  auto widget = std::static_pointer_cast<fake::FakeWindow>(app.get_window("widget-hud"));
  auto main = std::static_pointer_cast<fake::FakeWindow>(app.get_window("main"));
  EXPECT_EQ(widget->calls, std::vector<std::string>{"minimize"});
  EXPECT_TRUE(main->calls.empty());
}

}  // namespace
}  // namespace wm::shell
