#include "shell/plugin_path.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "core/folders.h"
#include "plugin_fakes.h"
#include "test_env.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::make_call;

struct PathCase {
  const char* op;
  json args;
  json want;  // the answer's value, or {"error": true} for a failure
};
void PrintTo(const PathCase& p, std::ostream* os) { *os << p.op << " " << p.args.dump(); }

class PathOps : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathOps, Answer) {
  FakeApp app;
  std::vector<Answer> answers;
  Call c = make_call(std::string("plugin:path|") + GetParam().op, GetParam().args, "main", answers);
  ASSERT_TRUE(handle_path_op(app, c));
  ASSERT_EQ(answers.size(), 1u);
  if (GetParam().want.is_object() && GetParam().want.contains("error")) {
    EXPECT_FALSE(answers[0].ok) << answers[0].value.dump();
  } else {
    EXPECT_TRUE(answers[0].ok) << answers[0].error;
    EXPECT_EQ(answers[0].value, GetParam().want);
  }
}

const json kError = {{"error", true}};

INSTANTIATE_TEST_SUITE_P(
    Cases, PathOps,
    ::testing::Values(
        PathCase{"basename", {{"path", "/a/b/build.xml"}}, "build.xml"},
        PathCase{"basename", {{"path", "/a/b/build.xml"}, {"ext", ".xml"}}, "build"},
        PathCase{"basename", {{"path", "/a/b/.xml"}, {"ext", ".xml"}}, ".xml"},
        PathCase{"basename", {{"path", "/"}}, kError}, PathCase{"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
        PathCase{"dirname", {{"path", "c.txt"}}, kError},
        PathCase{"extname", {{"path", "/a/b.tar.gz"}}, "gz"}, PathCase{"extname", {{"path", "/a/b"}}, kError},
        PathCase{"is_absolute", {{"path", "/a"}}, true}, PathCase{"is_absolute", {{"path", "a/b"}}, false},
        PathCase{"normalize", {{"path", "/a/./b/../c/"}}, "/a/c"}, PathCase{"normalize", {{"path", ""}}, "."},
        PathCase{"join", {{"paths", {"/a", "b", "c.txt"}}}, "/a/b/c.txt"},
        PathCase{"join", {{"paths", {"/a", 3}}}, kError},
        PathCase{"resolve", {{"paths", {"/a", "b", "..", "c"}}}, "/a/c"},
        PathCase{"resolve_directory", {{"directory", "AppConfig"}, {"path", "x.json"}}, "/c/x.json"},
        PathCase{"resolve_directory", {{"directory", "AppData"}}, "/d"},
        PathCase{"resolve_directory", {{"directory", "Nowhere"}}, kError},
        PathCase{"resolve_directory", {{"directory", 3}}, kError},
        PathCase{"normalize", json::object(), kError}),
    WM_CASE_NAME(std::string(p.op) + " " + p.args.dump()));

// Every caller gets one documents folder: the page's resolve_directory and the host's own
// helper, read from user-dirs.dirs, with the environment variable of the same name ignored.
struct DocumentsCase {
  const char* name;
  const char* user_dirs;  // the file's text; none when there is no file
  const char* expected;   // under the test's home folder
};
void PrintTo(const DocumentsCase& c, std::ostream* os) { *os << c.name; }

class DocumentsFolder : public ::testing::TestWithParam<DocumentsCase> {};

TEST_P(DocumentsFolder, IsTheSameForThePageAndTheHost) {
  wm::testing::TempEnv env;
  ::setenv("XDG_DOCUMENTS_DIR", (env.root() / "from-environment").c_str(), 1);
  if (GetParam().user_dirs)
    wm::testing::write_file(env.root() / "config/user-dirs.dirs", GetParam().user_dirs);
  const auto expected = env.root() / "home" / GetParam().expected;

  FakeApp app;
  std::vector<Answer> answers;
  Call c = make_call("plugin:path|resolve_directory", {{"directory", "Document"}}, "main", answers);
  ASSERT_TRUE(handle_path_op(app, c));
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value, expected.generic_string());
  EXPECT_EQ(folders::documents(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    UserDirs, DocumentsFolder,
    ::testing::Values(
        DocumentsCase{"LocalisedFolder",
                      "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n",
                      "Documenti"},
        DocumentsCase{"MissingEntry", "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n", "Documents"},
        DocumentsCase{"HomeAlone", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "Documents"},
        DocumentsCase{"NoFile", nullptr, "Documents"}),
    [](const ::testing::TestParamInfo<DocumentsCase>& info) { return std::string(info.param.name); });

TEST(PathOps, UnknownOpsAreLeftToTheRouter) {
  FakeApp app;
  std::vector<Answer> answers;
  Call c = make_call("plugin:path|fly", json::object(), "main", answers);
  EXPECT_FALSE(handle_path_op(app, c));
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace wm::shell
