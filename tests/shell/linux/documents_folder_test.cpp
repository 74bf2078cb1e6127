#include <gtest/gtest.h>

#include <stdlib.h>

#include "core/folders.h"
#include "shell/plugin_fakes.h"
#include "shell/plugin_path.h"
#include "test_env.h"

namespace wm::shell {
namespace {

using fake::FakeApp;
using fake::make_call;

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

}  // namespace
}  // namespace wm::shell
