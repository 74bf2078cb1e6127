// Absolute paths and the folders of the mock runtime, as Windows has them: a drive, and the web
// data beside the settings under APPDATA.
#include <gtest/gtest.h>

#include "core/paths.h"
#include "shell/mock_runtime.h"
#include "shell/plugin_fakes.h"
#include "shell/plugin_path.h"
#include "test_env.h"

namespace wm::shell {
namespace {

Answer path_op(const std::string& op, json args) {
  fake::FakeApp app;
  std::vector<Answer> answers;
  Call call = fake::make_call("plugin:path|" + op, std::move(args), "main", answers);
  EXPECT_TRUE(handle_path_op(app, call));
  return answers.empty() ? Answer::failure("no answer") : answers[0];
}

TEST(SystemPaths, AbsolutePathsAreResolvedOnThisSystem) {
  EXPECT_EQ(path_op("is_absolute", {{"path", "C:/a"}}).value, true);
  EXPECT_EQ(path_op("resolve", {{"paths", {"C:/a", "b", "..", "c"}}}).value, "C:/a/c");
}

// The page's base folders are the user's known folders, not the XDG ones.
TEST(SystemPaths, BaseFoldersAreTheKnownFoldersOfTheUser) {
  auto folder = [](const char* name) { return path_op("resolve_directory", {{"directory", name}}).value; };
  const auto env = [](const char* name) {
    return wm::generic_path_to_utf8(wm::path_from_utf8(*wm::environment_utf8(name)));
  };
  EXPECT_EQ(folder("Home"), env("USERPROFILE"));
  EXPECT_EQ(folder("LocalData"), env("LOCALAPPDATA"));
  EXPECT_EQ(folder("Cache"), env("LOCALAPPDATA"));
  EXPECT_EQ(folder("AppCache"), env("LOCALAPPDATA") + "/d");  // the fake app's data folder is /d
  const std::string config = folder("Config");
  EXPECT_TRUE(config.ends_with("/AppData/Roaming")) << config;
  EXPECT_EQ(folder("Data"), config);
}

TEST(MockApp, FoldersComeFromTheEnvironmentUnlessGiven) {
  wm::testing::TempEnv env;
  mock::MockApp from_env;
  EXPECT_EQ(*from_env.app_config_dir().value, env.root() / "appdata/com.cinderwell.wickmere");
  EXPECT_EQ(*from_env.app_data_dir().value, env.root() / "appdata/com.cinderwell.wickmere");
  mock::MockOptions options;
  options.config_dir = env.root() / "elsewhere";
  mock::MockApp given(options);
  EXPECT_EQ(*given.app_config_dir().value, env.root() / "elsewhere");
}

}  // namespace
}  // namespace wm::shell
