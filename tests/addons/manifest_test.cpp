// The manifest and package rules, in the order that decides which error a package gets.
#include <gtest/gtest.h>

#include "addon_fixture.h"
#include "addons/manifest.h"

namespace {

namespace fs = std::filesystem;
using wm::json;
using wm::testing::write_file;

using Manifest = wm::testing::AddonTest;

TEST(ManifestText, RepeatedKeysCountAtTheTopAndInEntryOnly) {
  struct Case {
    const char* name;
    const char* text;
    bool readable;
  } cases[] = {
      {"plain", R"({"id":"a","name":"n","version":"1"})", true},
      {"repeated id", R"({"id":"a","id":"b","name":"n","version":"1"})", false},
      {"both link spellings", R"({"id":"a","name":"n","version":"1","repo_url":"x","repoUrl":"y"})", false},
      {"repeated in entry", R"({"id":"a","name":"n","version":"1","entry":{"main":"a","main":"b"}})", false},
      {"repeated in contributions", R"({"id":"a","name":"n","version":"1","contributions":{"x":1,"x":2}})",
       true},
      {"repeated in a permission object",
       R"({"id":"a","name":"n","version":"1","games":null,"extra":[{"k":1,"k":2}]})", true},
      {"no version", R"({"id":"a","name":"n"})", false},
      {"entry not an object", R"({"id":"a","name":"n","version":"1","entry":"x"})", false},
      {"permissions of numbers", R"({"id":"a","name":"n","version":"1","permissions":[1]})", false},
      {"null optionals", R"({"id":"a","name":"n","version":"1","homepage":null,"entry":null,"games":null})",
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(wm::addons::parse_manifest(c.text).ok(), c.readable) << c.name;
  auto last =
      wm::addons::parse_manifest(R"({"id":"a","name":"n","version":"1","contributions":{"x":1,"x":2}})");
  EXPECT_EQ((*last.value->contributions)["x"], 2);
}

TEST(ManifestText, Games) {
  EXPECT_EQ(wm::addons::normalize_games({" PoE2 ", "poe3", "POE1", "poe2", ""}),
            (std::vector<std::string>{"poe2", "poe1", "poe2"}));
}

TEST_F(Manifest, StepOrderDecidesTheError) {
  struct Case {
    const char* name;
    json change;  // merged into the valid manifest (null removes)
    std::string file = "plugin.manifest.json";
    const char* error;
  };
  const Case cases[] = {
      {"blank link",
       {{"repo_url", nullptr}, {"repoUrl", "  "}},
       "plugin.manifest.json",
       "Addon manifest must include a repository/homepage link (homepage or repoUrl)"},
      {"link rule before name rule",
       {{"repo_url", nullptr}},
       "Plugin.Manifest.JSON",
       "Addon manifest must include a repository/homepage link (homepage or repoUrl)"},
      {"name case", json::object(), "Plugin.Manifest.JSON", "Manifest filename must be plugin.manifest.json"},
      {"no entry", {{"entry", nullptr}}, "plugin.manifest.json", "Manifest must include an entry object"},
      {"empty entry",
       {{"entry", {{"panel", nullptr}}}},
       "plugin.manifest.json",
       "Manifest entry must declare a panel or main bundle"},
      {"main outside dist",
       {{"entry", {{"main", "./index.js"}}}},
       "plugin.manifest.json",
       "entry.main must be a bundled file inside ./dist/"},
      {"main not js",
       {{"entry", {{"main", "./dist/index.JS"}}}},
       "plugin.manifest.json",
       "entry.main must target a bundled .js/.mjs file"},
      {"main missing",
       {{"entry", {{"main", "./dist/index.mjs"}}}},
       "plugin.manifest.json",
       "entry.main points to a missing file: ./dist/index.mjs"},
      {"main before panel",
       {{"entry", {{"main", "./x.js"}, {"panel", "./y.js"}}}},
       "plugin.manifest.json",
       "entry.main must be a bundled file inside ./dist/"},
      {"data outside",
       {{"entry", {{"panel", "./dist/panel.js"}, {"data", "data/x.json"}}}},
       "plugin.manifest.json",
       "entry.data must be inside ./data/"},
      {"data missing",
       {{"entry", {{"panel", "./dist/panel.js"}, {"data", "./data/x.json"}}}},
       "plugin.manifest.json",
       "entry.data points to a missing file: ./data/x.json"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path dir = env.root() / ("p" + std::to_string(n++));
    json m = manifest();
    m.merge_patch(c.change);
    package(dir, json::object());
    write_file(dir / c.file, m.dump());
    auto a = call("addons_install_from_manifest", {{"path", (dir / c.file).string()}});
    EXPECT_EQ(a.error, c.error) << c.name;
  }
  EXPECT_EQ(stored(), "<none>");

  const fs::path bare = env.root() / "bare";
  write_file(bare / "plugin.manifest.json", manifest().dump());
  EXPECT_EQ(call("addons_install_from_manifest", {{"path", (bare / "plugin.manifest.json").string()}}).error,
            "Package must include README.md");
  write_file(bare / "README.md", "r");
  EXPECT_EQ(call("addons_install_from_manifest", {{"path", (bare / "plugin.manifest.json").string()}}).error,
            "Package must include a built dist directory");
}

TEST_F(Manifest, RecordsAndReinstalls) {
  json m = manifest();
  m["games"] = {" PoE2 ", "poe3", "POE1", "poe2"};
  m["contributions"] = {
      {"view", {{"panels", {{{"title", "Tab"}, {"pinDefault", true}}, {{"title", "later"}}}}}}};
  m["entry"]["main"] = "./dist/../dist/panel.js";
  auto path = package(env.root() / "pkg", m);
  auto a = call("addons_install_from_manifest", {{"path", path.string()}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(
      a.value.dump(),
      R"({"id":"demo","name":"Demo","version":"1.0.0","enabled":true,"trust":"unverified","source":"manual",)"
      R"("permissions":[],"hasUpdate":false,"updateVersion":null,"lastError":null,"hasPanel":true,)"
      R"("pinned":true,"panelTitle":"Tab","games":["poe2","poe1","poe2"]})");
  // A reinstall keeps place, "enabled" and "pinned", and resets the update facts.
  store(
      R"([{"id":"x","name":"X","version":"1","enabled":true,"trust":"t","source":"s","permissions":[],"hasUpdate":false},)"
      R"({"id":"demo","name":"Old","version":"0","enabled":false,"trust":"t","source":"s","permissions":[],"hasUpdate":true,"updateVersion":"2","lastError":"e","pinned":false}])");
  a = call("addons_install_from_manifest", {{"path", path.string()}, {"source", "registry"}});
  ASSERT_TRUE(a.ok) << a.error;
  auto list = call("addons_list").value;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["name"], "Demo");
  EXPECT_EQ(list[1]["enabled"], false);
  EXPECT_EQ(list[1]["pinned"], false);
  EXPECT_EQ(list[1]["hasUpdate"], false);
  EXPECT_EQ(list[1]["updateVersion"], nullptr);
  EXPECT_EQ(list[1]["trust"], "verified");
  EXPECT_EQ(list[1]["source"], "registry");

  // Odd panel facts: a numeric title and a text pin default.
  json odd = manifest("odd");
  odd["contributions"] = {{"view", {{"panels", {{{"title", 5}, {"pinDefault", "yes"}}}}}}};
  odd["entry"] = {{"main", "./dist/panel.js"}};
  a = call("addons_install_from_manifest", {{"path", package(env.root() / "odd", odd).string()}});
  EXPECT_EQ(a.value["panelTitle"], nullptr);
  EXPECT_EQ(a.value["pinned"], false);
  EXPECT_EQ(a.value["hasPanel"], false);
}

TEST_F(Manifest, RelativePathFromTheCurrentFolder) {
  package(env.root() / "rel", manifest());
  const fs::path old = fs::current_path();
  fs::current_path(env.root() / "rel");
  auto a = call("addons_install_from_manifest", {{"path", "plugin.manifest.json"}});
  fs::current_path(old);
  EXPECT_TRUE(a.ok) << a.error;
}

}  // namespace
