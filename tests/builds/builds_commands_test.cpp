// The builds commands through the dispatcher: where each runs, their argument checks, and the
// answers of the file commands as the page receives them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "builds/builds_commands.h"
#include "core/dispatcher.h"
#include "shell/mock_runtime.h"

namespace wm {
namespace {

namespace fs = std::filesystem;
using shell::json;

// Drives the builds commands from the page's side, through a mock app and the real command table.
// SetUp points the environment at an empty home in a temporary folder and only then registers the
// commands. A test then either inspects the table's entries or goes through call(), which installs
// a handler that dispatches into the table and hands back the Answer. TearDown deletes the whole
// tree, so files a test needs must lie under root.
class BuildsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("wickmere-builds-commands-" + std::to_string(::getpid()));
    fs::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // The callback captures this and copies libraries on each call, so a test can fill the member
    // after SetUp and the next command sees it.
    register_builds_commands(table, {.steam_libraries = [this] { return libraries; }});
  }
  void TearDown() override { fs::remove_all(root); }
  Answer call(const std::string& name, json args) {
    app.set_command_handler(
        [this](shell::App& a, shell::Call c) { return dispatch(table, a, std::move(c)); });
    return app.call(name, std::move(args));
  }

  fs::path root;
  std::vector<std::string> libraries;
  CommandTable table;
  shell::mock::MockApp app;
};

TEST_F(BuildsCommands, RunWhereTheyShould) {
  EXPECT_EQ(table.find("pob_calc")->runs, Runs::TaskAndPool);
  for (const char* name : {"list_build_files", "read_text_file", "detect_build_folder"})
    EXPECT_EQ(table.find(name)->runs, Runs::MainThread) << name;
  for (const char* name : {"cw_builds_remote", "fetch_pobb_code"})
    EXPECT_EQ(table.find(name)->runs, Runs::Task) << name;
}

TEST_F(BuildsCommands, ArgumentsAreCheckedBeforeAnythingRuns) {
  struct Case {
    const char* command;
    json args;
    const char* key;
  };
  // The cases cover a missing key, a wrong type, null and numbers out of range: -1 is below zero,
  // and 4294967296 is one more than the largest 32-bit unsigned value.
  const Case cases[] = {
      {"pob_calc", json::object(), "xml"},
      {"pob_calc", {{"xml", 1}}, "xml"},
      {"pob_calc", {{"xml", "<x/>"}, {"mainSocketGroup", -1}}, "mainSocketGroup"},
      {"pob_calc", {{"xml", "<x/>"}, {"mainSocketGroup", 4294967296ull}}, "mainSocketGroup"},
      {"fetch_pobb_code", json::object(), "buildId"},
      {"list_build_files", {{"dir", nullptr}}, "dir"},
      {"read_text_file", {{"path", true}}, "path"},
      {"detect_build_folder", json::object(), "game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Answer a = call(c.command, c.args);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(
        a.error.starts_with(std::string("invalid args `") + c.key + "` for command `" + c.command + "`"))
        << a.error;
  }
}

TEST_F(BuildsCommands, FileCommandsAnswerWhatThePageReads) {
  fs::create_directories(root / "planner");
  std::ofstream(root / "planner" / "Smith.build") << R"({"author":" Rook ","ascendancy":"Warrior3"})";
  const Answer listed = call("list_build_files", {{"dir", (root / "planner").string()}});
  ASSERT_TRUE(listed.ok) << listed.error;
  ASSERT_EQ(listed.value.size(), 1u);
  const auto& entry = listed.value[0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : entry.items()) keys.push_back(k);
  // Comparing vectors checks the order of the keys too, so moving a member in the answer fails
  // here.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "modified", "author", "ascendancy"}));
  EXPECT_EQ(entry["name"], "Smith");
  // The listing trims the author's blanks, while reading the same file below returns its text
  // untouched.
  EXPECT_EQ(entry["author"], "Rook");
  EXPECT_EQ(entry["ascendancy"], "Warrior3");

  const Answer read = call("read_text_file", {{"path", (root / "planner" / "Smith.build").string()}});
  EXPECT_EQ(read.value, R"({"author":" Rook ","ascendancy":"Warrior3"})");
  EXPECT_EQ(call("read_text_file", {{"path", (root / "none").string()}}).error, "No such file or directory");
  EXPECT_EQ(call("list_build_files", {{"dir", (root / "none").string()}}).error, "No such file or directory");

  // No Documents folder here: the planner folder is found in a library's prefix.
  EXPECT_TRUE(call("detect_build_folder", {{"game", "poe2"}}).value.is_null());
  const auto prefix = root / "lib" / "steamapps" / "compatdata" / "2694490" / "pfx" / "drive_c" / "users" /
                      "steamuser" / "Documents" / "My Games" / "Path of Exile 2" / "BuildPlanner";
  fs::create_directories(prefix);
  // The same call answered null a moment ago; only the new folder and this library entry make the
  // difference.
  libraries = {(root / "lib").string()};
  EXPECT_EQ(call("detect_build_folder", {{"game", "poe2"}}).value, prefix.string());
}

}  // namespace
}  // namespace wm
