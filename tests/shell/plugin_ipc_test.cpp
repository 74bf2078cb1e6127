/*
 * Follows a page's message through the host: parse_envelope turns the body into a command,
 * split_op finds the area and op in its name, and CallRouter checks permission before a handler
 * may run. The first tests feed text to the parser, and OnceReply covers the promise of a single
 * answer per call. The Router fixture then sends whole calls through a router wired to FakeApp.
 * Its handlers record what they are given, which lets a test show that a refused call stopped
 * before them.
 */
#include "shell/plugin_ipc.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "plugin_fakes.h"
#include "shell/plugin_event.h"
#include "shell/plugin_path.h"
#include "shell/plugin_window.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::make_call;

// One message body and its outcome; `cmd` and `bytes` are compared just for bodies that should
// parse.
struct EnvelopeCase {
  const char* body;
  bool ok;
  const char* cmd;
  bool bytes;
};

class Envelopes : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelopes, ParseOrFailClearly) {
  const auto& c = GetParam();
  auto e = parse_envelope(c.body);
  ASSERT_EQ(e.ok(), c.ok) << c.body << ": " << e.error;
  if (!c.ok) {
    // rfind with position 0 can match at the start alone, so this tests for a prefix and leaves
    // the parser's detail after it free.
    EXPECT_EQ(e.error.rfind("invalid message: ", 0), 0u) << e.error;
    return;
  }
  EXPECT_EQ(e.value->cmd, c.cmd);
  EXPECT_EQ(e.value->bytes_payload, c.bytes);
}

// An array as args means raw bytes, so its elements must be whole numbers from 0 to 255: 256, -1
// and 1.5 are refused, while an empty array is a valid empty payload. Missing or null args are
// accepted, but text is not, and cmd must be a string that is not empty.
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
                      EnvelopeCase{"{not json", false, "", false}, EnvelopeCase{"", false, "", false}));

// nested(2) gives [[]], so the text is twice as long as it is deep.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Envelope, RefusesWhatCouldCrashOrMisleadTheHost) {
  struct Case {
    const char* name;
    std::string body;
    const char* error;
  };
  const std::string deep = nested(60000);  // about 120 KB: overflowed the stack in every area
  // The row with unclosed brackets must report the depth, so the limit has to trip before the
  // broken end of the text is noticed. A repeated key is refused because keeping just one of the
  // two would silently choose, in the first such row, between store_get and plugin:process|exit.
  const Case cases[] = {
      {"deep args", R"({"cmd":"plugin:path|join","args":{"paths":)" + deep + "}}",
       "invalid message: nested deeper than 256 levels"},
      {"deep payload", R"({"cmd":"plugin:event|emit","args":{"event":"e","payload":)" + deep + "}}",
       "invalid message: nested deeper than 256 levels"},
      {"deep window args", R"({"cmd":"plugin:window|set_position","args":{"value":)" + deep + "}}",
       "invalid message: nested deeper than 256 levels"},
      {"deep dialog args", R"({"cmd":"plugin:dialog|open","args":{"options":{"filters":)" + deep + "}}}",
       "invalid message: nested deeper than 256 levels"},
      {"deep and broken", R"({"cmd":"x","args":)" + std::string(60000, '['),
       "invalid message: nested deeper than 256 levels"},
      {"cmd twice", R"({"cmd":"store_get","cmd":"plugin:process|exit"})",
       "invalid message: a key appears twice in one object"},
      {"inner key twice", R"({"cmd":"store_set","args":{"key":"a","key":"b","value":"v"}})",
       "invalid message: a key appears twice in one object"},
      {"byte-order mark", "\xEF\xBB\xBF{\"cmd\":\"store_get\"}",
       "invalid message: the body starts with a byte-order mark"},
  };
  for (const auto& c : cases) {
    auto e = parse_envelope(c.body);
    ASSERT_FALSE(e.ok()) << c.name;
    EXPECT_EQ(e.error, c.error) << c.name;
  }
  // Up to the limit, with the envelope itself counted, is fine; the same key in two objects too.
  auto at_limit = parse_envelope(R"({"cmd":"x","args":{"a":)" + nested(254) + R"(,"b":{"a":1}}})");
  // The envelope object is level 1 and args is level 2, so nested(254) ends at exactly 256, while
  // nested(255) below makes 257.
  EXPECT_TRUE(at_limit.ok()) << at_limit.error;
  EXPECT_FALSE(parse_envelope(R"({"cmd":"x","args":{"a":)" + nested(255) + "}}").ok());
}

TEST(Envelope, AreasAnswerArgumentsThatAreNoObjectWithoutCopyingThem) {
  // Arguments that never passed the envelope's limits, as a plug-in could still be handed them.
  FakeApp app;
  app.add("main");
  EventHub hub;
  for (const char* name : {"plugin:path|join", "plugin:window|is_visible", "plugin:event|emit"}) {
    std::vector<Answer> answers;
    // Copying a json array copies its elements in turn, which here would recurse 60000 levels
    // deep. The value is therefore moved into the call, and the handlers have to answer without
    // copying it.
    Call call = make_call(name, json::parse(nested(60000)), "main", answers);
    const std::string area = split_op(name).area;
    if (area == "path") handle_path_op(app, call);
    if (area == "window") handle_window_op(app, call);
    if (area == "event") handle_event_op(app, hub, nullptr, call);
    // The number of answers is what counts: an op that is claimed but never answered would leave
    // its caller waiting.
    EXPECT_EQ(answers.size(), 1u) << name;
  }
}

TEST(SplitOp, NamesAreaAndOp) {
  EXPECT_EQ(split_op("plugin:window|close").area, "window");
  EXPECT_EQ(split_op("plugin:window|close").op, "close");
  EXPECT_EQ(split_op("plugin:global-shortcut|register").area, "global-shortcut");
  // In turn: no prefix, no bar, an empty area, an empty op and a prefix in the wrong case. An
  // empty area is how split_op reports a name it cannot split.
  for (const char* bad : {"store_get", "plugin:window", "plugin:|close", "plugin:window|", "Plugin:window|x"})
    EXPECT_TRUE(split_op(bad).area.empty()) << bad;
}

// Copies of a Reply share one state, so the first answer through either copy wins and the second
// is dropped. The inner blocks are needed because the fallback is sent when the last copy is
// destroyed without having answered. `sent` is declared outside them so that it is still alive
// then.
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

// The page address the router accepts as the app's own; route() uses it unless a test names
// another.
constexpr const char* kOwn = "wickmere://localhost/";

class Router : public ::testing::Test {
 protected:
  Router()
      : router(app.context()->permissions, [this](App&, Call call) {
          // Recorded before anything is decided, so an empty commands_seen proves that this
          // handler was never called. Returning false means the command is unknown, and the router
          // then writes the not-found answer.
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
    // EXPECT_EQ does not end the test, so a missing answer needs its own result here instead of a
    // read past the end of the vector.
    return answers.empty() ? Answer::failure("none") : answers[0];
  }

  // Must stay declared before `router`: members are built in this order, and the router's
  // initializer reads app.context().
  FakeApp app;
  CallRouter router;
  std::vector<Answer> answers;
  std::vector<std::string> commands_seen, areas_seen;
};

TEST_F(Router, HostCommandsPassOrAreNotFound) {
  EXPECT_EQ(route("known", "widget-hud").value, "done");
  EXPECT_EQ(route("missing", "main").error, "Command missing not found");
  // The text of an exception thrown by a command becomes the error answer and does not escape from
  // route().
  EXPECT_EQ(route("throws", "main").error, "disk full");
}

TEST_F(Router, RefusalsNeverReachAHandler) {
  // Three different reasons to refuse: a page from another origin, an op that widgets are not
  // granted, and an op that even main is not granted.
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
  // Naming main as the target does not lend the widget main's rights.
  EXPECT_FALSE(route("plugin:window|minimize", "widget-hud", kOwn, {{"label", "main"}}).ok);
  auto widget = std::static_pointer_cast<fake::FakeWindow>(app.get_window("widget-hud"));
  auto main = std::static_pointer_cast<fake::FakeWindow>(app.get_window("main"));
  // The call was recorded on the target, not on the window that sent it.
  EXPECT_EQ(widget->calls, std::vector<std::string>{"minimize"});
  EXPECT_TRUE(main->calls.empty());
}

// Tries 11 ops on 3 targets from 2 callers, 66 calls in all. Both callers may use these ops, so
// what is tested is the second check, on the target window, whose error ends with the window's
// name.
TEST_F(Router, AWidgetActsOnlyOnItselfWhileMainActsOnAny) {
  app.add("widget-other");
  struct Op {
    const char* name;
    json extra;
    const char* effect;  // what the fake window records; none for queries
  };
  const Op ops[] = {{"show", json::object(), "show"},
                    {"hide", json::object(), "hide"},
                    {"close", json::object(), "close"},
                    {"set_focus", json::object(), "set_focus"},
                    {"start_dragging", json::object(), nullptr},
                    {"set_always_on_top", {{"value", true}}, "on_top"},
                    {"set_ignore_cursor_events", {{"value", true}}, "ignore_cursor"},
                    {"set_position", {{"value", {{"x", 5}, {"y", 6}}}}, "set_position"},
                    {"set_size", {{"value", {{"width", 50}, {"height", 60}}}}, "set_size"},
                    {"is_visible", json::object(), nullptr},
                    {"outer_position", json::object(), nullptr}};
  for (const auto& o : ops) {
    for (const char* target : {"widget-hud", "widget-other", "main"}) {
      for (const char* caller : {"widget-hud", "main"}) {
        // The windows live through all rounds, so older records must go or the exact comparison
        // below would include them.
        for (const auto& w : app.windows()) std::static_pointer_cast<fake::FakeWindow>(w)->calls.clear();
        json args = o.extra;
        args["label"] = target;
        const std::string name = std::string("plugin:window|") + o.name;
        const Answer a = route(name, caller, kOwn, args);
        // Of the six pairs for each op, four pass: main on any of the three targets, and
        // widget-hud on itself.
        const bool allowed = std::string(caller) == "main" || std::string(caller) == target;
        const std::string where = name + " from " + caller + " on " + target;
        // FakeWindow has no start_dragging of its own, so success is not expected even when the
        // call is allowed; its refusals are still checked below.
        if (allowed && std::string(o.name) != "start_dragging") {
          EXPECT_TRUE(a.ok) << where << ": " << a.error;
        }
        if (!allowed) {
          EXPECT_EQ(a.error, "Command " + name + " not allowed by ACL on window " + target) << where;
        }
        if (o.effect == nullptr) continue;
        auto hit = std::static_pointer_cast<fake::FakeWindow>(app.get_window(target));
        // For a refused call the list must be empty, which shows that the target was left
        // untouched and not merely that an error came back.
        EXPECT_EQ(hit->calls, allowed ? std::vector<std::string>{o.effect} : std::vector<std::string>{})
            << where;
      }
    }
  }
}

}  // namespace
}  // namespace wm::shell
