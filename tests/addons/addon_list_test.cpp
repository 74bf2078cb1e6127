// The installed list: its reading rules, the id rule, the four commands and their races.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "addon_fixture.h"
#include "addons/manifest.h"

namespace {

namespace fs = std::filesystem;
using wm::json;
using wm::addons::sanitize_id;
using wm::testing::read_file;

// Spelled in the serializer's own key order with its nulls, so that the round trip in ReadingRules
// can compare plain text.
const std::string kFull =
    R"({"id":"a","name":"A","version":"1","enabled":true,"trust":"verified","source":"manual",)"
    R"("permissions":["net"],"hasUpdate":false,"updateVersion":null,"lastError":null,"hasPanel":true,)"
    R"("pinned":false,"panelTitle":"T","games":["poe2"]})";

// Characters other than ASCII letters, digits, dot, dash and underscore each become one
// underscore. That counts characters, not bytes: "日本" is six bytes in UTF-8 but gives two. Ids
// that are empty or only dots are refused, and so is "cache" in any case, as the folder of that
// name beside the add-ons holds cached downloads.
TEST(AddonId, Rule) {
  struct Case {
    std::string id;
    std::string folder;  // empty: refused
  } cases[] = {{"my addon!", "my_addon_"},
               {"Ünï", "_n_"},
               {"a/../b", "a_.._b"},
               {"A-b.c_9", "A-b.c_9"},
               {"a\\b:c", "a_b_c"},
               {"...", ""},
               {"", ""},
               {".", ""},
               {"cache", ""},
               {"CACHE", ""},
               {"Cache", ""},
               {"cache2", "cache2"},
               {"日本", "__"}};
  for (const auto& c : cases) {
    auto r = sanitize_id(c.id);
    if (c.folder.empty()) {
      EXPECT_FALSE(r.ok()) << c.id;
      EXPECT_EQ(r.error, "Invalid addon id: " + c.id);
    } else {
      // value_or makes an unexpected refusal show up as readable text instead of reading an empty
      // optional.
      EXPECT_EQ(r.value.value_or("<refused>"), c.folder) << c.id;
    }
  }
}

// Absent hasPanel, pinned, panelTitle and games take defaults, and unknown keys are passed over. A
// missing permissions or hasUpdate, a repeated key or a wrong type makes the whole text
// unreadable. Null is not the same as absent: "pinned":null counts as a wrong type.
TEST(AddonRecords, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  } cases[] = {
      {"full", "[" + kFull + "]", true},
      {"defaults",
       R"([{"id":"a","name":"A","version":"1","enabled":false,"trust":"t","source":"s","permissions":[],"hasUpdate":true}])",
       true},
      {"extra key",
       R"([{"id":"a","name":"A","version":"1","enabled":false,"trust":"t","source":"s","permissions":[],"hasUpdate":true,"homepage":"x"}])",
       true},
      {"no permissions",
       R"([{"id":"a","name":"A","version":"1","enabled":false,"trust":"t","source":"s","hasUpdate":true}])",
       false},
      {"repeated key",
       R"([{"id":"a","id":"b","name":"A","version":"1","enabled":false,"trust":"t","source":"s","permissions":[],"hasUpdate":true}])",
       false},
      {"wrong type",
       R"([{"id":"a","name":"A","version":1,"enabled":false,"trust":"t","source":"s","permissions":[],"hasUpdate":true}])",
       false},
      {"snake case only",
       R"([{"id":"a","name":"A","version":"1","enabled":false,"trust":"t","source":"s","permissions":[],"has_update":true}])",
       false},
      {"pinned null",
       R"([{"id":"a","name":"A","version":"1","enabled":false,"trust":"t","source":"s","permissions":[],"hasUpdate":true,"pinned":null}])",
       false},
      {"not an array", R"({"id":"a"})", false},
      {"not json", "[", false},
  };
  for (const auto& c : cases) {
    auto list = wm::addons::parse_addons(c.text);
    EXPECT_EQ(list.has_value(), c.readable) << c.name;
  }
  // Index 1 is the "defaults" row, so that row has to keep its place in the table.
  auto d = wm::addons::parse_addons(cases[1].text);
  ASSERT_TRUE(d && d->size() == 1);
  EXPECT_FALSE((*d)[0].hasPanel);
  EXPECT_FALSE((*d)[0].pinned);
  EXPECT_EQ((*d)[0].panelTitle, std::nullopt);
  EXPECT_TRUE((*d)[0].games.empty());
  // Written back in the fixed key order, nulls included.
  auto full = wm::addons::parse_addons("[" + kFull + "]");
  EXPECT_EQ(wm::addons::serialize_addons(*full), "[" + kFull + "]");
}

using AddonList = wm::testing::AddonTest;

TEST_F(AddonList, CommandsOnAFreshProfileAndAStoredList) {
  EXPECT_EQ(call("addons_list").value, json::array());
  EXPECT_EQ(call("addons_set_enabled", {{"id", "a"}, {"enabled", true}}).error, "Addon not found");
  // A change that finds no record writes nothing, so the setting still does not exist.
  EXPECT_EQ(stored(), "<none>");

  const std::string b =
      R"({"id":"b","name":"B","version":"1","enabled":true,"trust":"t","source":"s","permissions":[],"hasUpdate":false,"homepage":"h"})";
  // The id "a" is stored twice, around "b", to show how each command treats duplicates.
  store("[" + kFull + "," + b + "," + kFull + "]");
  EXPECT_EQ(call("addons_list").value.size(), 3u);
  // Ids are matched by exact case, so "A" does not find "a".
  EXPECT_EQ(call("addons_set_pinned", {{"id", "A"}, {"pinned", true}}).error, "Addon not found");
  EXPECT_TRUE(call("addons_set_enabled", {{"id", "a"}, {"enabled", false}}).ok);
  auto list = call("addons_list").value;
  EXPECT_FALSE(list[0]["enabled"]);
  EXPECT_TRUE(list[2]["enabled"]);                          // the first match only
  EXPECT_EQ(stored().find("homepage"), std::string::npos);  // unknown keys go at the next write
  EXPECT_TRUE(call("addons_uninstall", {{"id", "a"}}).ok);
  // Uninstalling takes out both records with the id, so three become one, while set_enabled
  // changed only the first.
  EXPECT_EQ(call("addons_list").value.size(), 1u);
  EXPECT_EQ(call("addons_uninstall", {{"id", "a"}}).error, "Addon not found");
  EXPECT_EQ(call("addons_set_enabled", {{"id", 5}, {"enabled", true}}).ok, false);
}

TEST_F(AddonList, SameValueStillRewritesTheFile) {
  store("[" + kFull + "]");
  // The record is enabled already; with the file gone, its return proves that the command wrote
  // without comparing values.
  fs::remove(config() / "settings.json");
  EXPECT_TRUE(call("addons_set_enabled", {{"id", "a"}, {"enabled", true}}).ok);
  EXPECT_TRUE(fs::exists(config() / "settings.json"));
}

// Uninstalling removes the record from the list and leaves the add-on's folder on disk.
TEST_F(AddonList, UninstallKeepsTheFiles) {
  store("[" + kFull + "]");
  wm::testing::write_file(addons() / "a" / "plugin.manifest.json", "{}");
  EXPECT_TRUE(call("addons_uninstall", {{"id", "a"}}).ok);
  EXPECT_TRUE(fs::exists(addons() / "a" / "plugin.manifest.json"));
}

TEST_F(AddonList, AnUnreadableListIsSavedAsideBeforeItIsOverwritten) {
  const std::string bad = "[" + kFull + R"(,{"id":"broken"}])";
  store(bad);
  // One broken record makes the whole list read as empty, the good record beside it included.
  EXPECT_EQ(call("addons_list").value, json::array());
  auto m = package(env.root() / "pkg", manifest());
  EXPECT_TRUE(call("addons_install_from_manifest", {{"path", m.string()}}).ok);
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(config()))
    if (e.path().filename().string().starts_with("addons.unreadable-")) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(read_file(aside[0]), bad);
  // The new list holds only the installed add-on; records from the unreadable text survive only in
  // the file set aside.
  EXPECT_EQ(call("addons_list").value.size(), 1u);
}

TEST_F(AddonList, OverlappingChangesLoseNothing) {
  store("[" + kFull + "]");
  // The worker thread's change reads, then waits inside its read-to-write window while the
  // main thread's change is started; the main one must see the worker's result.
  std::promise<void> inside, release;
  // Lets only the first change through the hook wait. The second would otherwise block as well,
  // and get_future() throws when it is called twice on one promise.
  std::atomic<bool> first{true};
  wm::addons::set_change_pause_for_testing([&] {
    if (first.exchange(false)) {
      inside.set_value();
      release.get_future().wait();
    }
  });
  std::thread worker([&] {
    auto m = package(env.root() / "pkg", manifest("second"));
    EXPECT_TRUE(wm::addons::install_record_from_manifest(*app, m, "manual", std::nullopt).ok());
  });
  inside.get_future().wait();
  // The window between read and write belongs to the change inside it.
  EXPECT_FALSE(wm::addons::list_mutex().try_lock());
  // Started before the release so that the two changes can overlap. Whether it reaches the mutex
  // before or after the worker lets go, the result must be the same.
  std::thread main_change([&] { EXPECT_EQ(wm::addons::set_pinned(*app, "a", true), std::nullopt); });
  release.set_value();
  worker.join();
  main_change.join();
  // The hook refers to local variables, so it is removed after both threads have ended and before
  // those variables go away.
  wm::addons::set_change_pause_for_testing(nullptr);
  auto list = wm::addons::read_addons(*app);
  // Had either change written a list read before the other's write, the pin or the second record
  // would be missing.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0].pinned);
  EXPECT_EQ(list[1].id, "second");
}

}  // namespace
