// The add-on commands on Windows with paths that no ANSI code page holds: a manifest picked by
// the user, its entry files, a local registry and an installed panel.
#include <gtest/gtest.h>

#include "addons/addon_fixture.h"
#include "core/paths.h"

namespace wm::testing {
namespace {

namespace fs = std::filesystem;

class AddonPathsWindows : public AddonTest {};

TEST_F(AddonPathsWindows, ManifestRegistryAndPanelUnderCyrillicNames) {
  json m = manifest();
  m["entry"]["panel"] = "./dist/панель.js";
  const fs::path folder = env.root() / L"Документы" / L"Аддон";
  const auto path = package(folder, m);
  write_file(folder / L"dist" / L"панель.js", "export default 2;");
  auto installed = call("addons_install_from_manifest", {{"path", path_to_utf8(path)}});
  ASSERT_TRUE(installed.ok) << installed.error;
  EXPECT_EQ(installed.value["id"], "demo");

  // The panel of the add-on as installed in the add-ons folder.
  fs::create_directories(addons());
  fs::copy(folder, addons() / "demo", fs::copy_options::recursive);
  auto panel = call("addons_read_panel", {{"id", "demo"}});
  ASSERT_TRUE(panel.ok) << panel.error;
  EXPECT_EQ(panel.value["code"], "export default 2;");

  write_file(env.root() / L"Документы" / L"реестр.json", R"({"packages":[{"id":"p"}]})");
  auto registry =
      call("addons_load_registry", {{"path", path_to_utf8(env.root() / L"Документы" / L"реестр.json")}});
  ASSERT_TRUE(registry.ok) << registry.error;
  EXPECT_EQ(registry.value[0]["id"], "p");
}

}  // namespace
}  // namespace wm::testing
