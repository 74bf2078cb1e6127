/*
 * Runs the plugin:path ops through handle_path_op, mostly from a table of op, arguments and
 * expected answer. Each row gets a fresh FakeApp, whose fixed directories make the results the
 * same on every machine. A last test covers ops the handler does not know.
 */
#include "shell/plugin_path.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "plugin_fakes.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::make_call;

struct PathCase {
  const char* op;
  json args;
  json want;  // the answer's value, or {"error": true} for a failure
};
// GoogleTest finds this by its name and argument type, and prints the op and its arguments when a
// row fails.
void PrintTo(const PathCase& p, std::ostream* os) { *os << p.op << " " << p.args.dump(); }

class PathOps : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathOps, Answer) {
  FakeApp app;
  std::vector<Answer> answers;
  Call c = make_call(std::string("plugin:path|") + GetParam().op, GetParam().args, "main", answers);
  ASSERT_TRUE(handle_path_op(app, c));
  ASSERT_EQ(answers.size(), 1u);
  // No row expects an object as a real answer, so an object with an "error" key can safely mean
  // failure; the error text is not compared.
  if (GetParam().want.is_object() && GetParam().want.contains("error")) {
    EXPECT_FALSE(answers[0].ok) << answers[0].value.dump();
  } else {
    EXPECT_TRUE(answers[0].ok) << answers[0].error;
    EXPECT_EQ(answers[0].value, GetParam().want);
  }
}

const json kError = {{"error", true}};

// A name that is nothing but the extension is kept, as stripping .xml from it would leave an empty
// name. extname takes the last suffix without its dot, so b.tar.gz gives gz. The /c and /d results
// come from FakeApp's directories.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathOps,
    ::testing::Values(
        PathCase{"basename", {{"path", "/a/b/build.xml"}}, "build.xml"},
        PathCase{"basename", {{"path", "/a/b/build.xml"}, {"ext", ".xml"}}, "build"},
        PathCase{"basename", {{"path", "/a/b/.xml"}, {"ext", ".xml"}}, ".xml"},
        PathCase{"basename", {{"path", "/"}}, kError}, PathCase{"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
        PathCase{"dirname", {{"path", "c.txt"}}, kError},
        PathCase{"extname", {{"path", "/a/b.tar.gz"}}, "gz"}, PathCase{"extname", {{"path", "/a/b"}}, kError},
        PathCase{"is_absolute", {{"path", "a/b"}}, false},
        PathCase{"normalize", {{"path", "/a/./b/../c/"}}, "/a/c"}, PathCase{"normalize", {{"path", ""}}, "."},
        PathCase{"join", {{"paths", {"/a", "b", "c.txt"}}}, "/a/b/c.txt"},
        PathCase{"join", {{"paths", {"/a", 3}}}, kError},
        PathCase{"resolve_directory", {{"directory", "AppConfig"}, {"path", "x.json"}}, "/c/x.json"},
        PathCase{"resolve_directory", {{"directory", "AppData"}}, "/d"},
        PathCase{"resolve_directory", {{"directory", "Nowhere"}}, kError},
        PathCase{"resolve_directory", {{"directory", 3}}, kError},
        PathCase{"normalize", json::object(), kError}),
    WM_CASE_NAME(std::string(p.op) + " " + p.args.dump()));

TEST(PathOps, UnknownOpsAreLeftToTheRouter) {
  FakeApp app;
  std::vector<Answer> answers;
  Call c = make_call("plugin:path|fly", json::object(), "main", answers);
  // Returning false without answering leaves the router to send the one not-found answer; a reply
  // here would make two.
  EXPECT_FALSE(handle_path_op(app, c));
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace wm::shell
