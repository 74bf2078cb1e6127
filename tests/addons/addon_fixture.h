// A fresh profile with a settings store and the add-on commands behind the dispatcher, and
// small package builders for the add-on tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "addons/addon_commands.h"
#include "addons/addon_list.h"
#include "core/dispatcher.h"
#include "shell/mock_runtime.h"
#include "store/settings_store.h"
#include "test_env.h"

namespace wm::testing {

class AddonTest : public ::testing::Test {
 protected:
  AddonTest() { start(); }
  // A fresh process's view of the same profile.
  void start() {
    app.reset();
    app = std::make_unique<shell::mock::MockApp>();
    app->states().manage(std::make_shared<SettingsStore>());
    register_addon_commands(table = CommandTable());
    app->set_command_handler(
        [this](shell::App& a, shell::Call c) { return dispatch(table, a, std::move(c)); });
  }
  std::filesystem::path config() const { return env.root() / "appdata" / "com.cinderwell.wickmere"; }
  std::filesystem::path addons() const { return config() / "addons"; }
  std::string stored() { return read_setting(*app, addons::kAddonsStateKey).value_or("<none>"); }
  void store(const std::string& list) { settings_store(*app).write(*app, addons::kAddonsStateKey, list); }
  shell::Answer call(const std::string& name, json args = json::object()) {
    return app->call(name, std::move(args));
  }

  // A valid package folder: manifest, README.md, dist/panel.js.
  std::filesystem::path package(const std::filesystem::path& dir, const json& manifest) {
    write_file(dir / "plugin.manifest.json", manifest.dump());
    write_file(dir / "README.md", "# readme");
    write_file(dir / "dist" / "panel.js", "export default 1;");
    return dir / "plugin.manifest.json";
  }

 public:
  static json manifest(const std::string& id = "demo") {
    return {{"id", id},
            {"name", "Demo"},
            {"version", "1.0.0"},
            {"repo_url", "https://example.org/d"},
            {"entry", {{"panel", "./dist/panel.js"}}}};
  }

 protected:
  TempEnv env;
  CommandTable table;
  std::unique_ptr<shell::mock::MockApp> app;
};

}  // namespace wm::testing
