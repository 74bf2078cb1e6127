// An installation killed with SIGKILL while it unpacks or just before it swaps keeps the
// installed add-on whole; the next installation clears what the killed one left.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "addon_fixture.h"
#include "addons/install.h"
#include "https_fake.h"
#include "zip_builder.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using wm::json;
using wm::testing::build_zip;
using wm::testing::read_file;

std::string package_of(const std::string& version, const std::string& panel) {
  json m = wm::testing::AddonTest::manifest();
  m["version"] = version;
  return build_zip({{"plugin.manifest.json", m.dump()}, {"README.md", "# r"}, {"dist/panel.js", panel}});
}

// Run in a child process of its own by KilledInstall: installs and stops at the moment named
// in the environment, telling the parent through descriptor 3.
TEST(KilledInstallChild, DISABLED_InstallsUntilKilled) {
  const char* port = std::getenv("WICKMERE_KILL_PORT");
  const char* moment = std::getenv("WICKMERE_KILL_AT");
  ASSERT_TRUE(port && moment);
  wm::shell::mock::MockApp app;
  app.states().manage(std::make_shared<wm::SettingsStore>());
  auto net = wm::addons::addon_net_from_build();
  net.github_host = std::string("127.0.0.1:") + port;
  net.github_base = "https://" + net.github_host;
  net.registry_url = net.github_base + "/registry.v1.json";
  net.ca_file = wm::testing::kCertificates + "/ca.pem";
  wm::addons::set_install_pause_for_testing([moment](const char* at) {
    if (std::string_view(at) != moment) return;
    (void)!::write(3, "!", 1);
    for (;;) ::pause();
  });
  (void)wm::addons::install_from_registry(app, net, "demo");
}

class KilledInstall : public wm::testing::AddonTest {
 protected:
  void SetUp() override {
    unsetenv("TALLOWMARK_REGISTRY_URL");
    fake.server.Get("/registry.v1.json", [this](const httplib::Request&, httplib::Response& res) {
      json r = {
          {"addons", {{{"id", "demo"}, {"repoUrl", fake.base() + "/o/r"}, {"latestVersion", version}}}}};
      res.set_content(r.dump(), "application/json");
    });
    fake.server.Get(R"(/o/r/releases/download/v([^/]+)/tallowmark-addon.zip)", [](const httplib::Request& req,
                                                                                  httplib::Response& res) {
      res.set_content(package_of(req.matches[1], "panel " + std::string(req.matches[1])), "application/zip");
    });
    fake.start();
    wm::addons::set_addon_net_for_testing(fake.net());
  }
  void TearDown() override { wm::addons::set_addon_net_for_testing(wm::addons::addon_net_from_build()); }

  // Starts this test program again on the child test, waits for it to reach the moment, kills it.
  void kill_child_at(const char* moment) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const std::string port = std::to_string(fake.port());
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(pipe_fds[1], 3);
      ::setenv("WICKMERE_KILL_PORT", port.c_str(), 1);
      ::setenv("WICKMERE_KILL_AT", moment, 1);
      ::execl("/proc/self/exe", "test_addons", "--gtest_also_run_disabled_tests",
              "--gtest_filter=KilledInstallChild.DISABLED_InstallsUntilKilled", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char byte = 0;
    const ssize_t got = ::read(pipe_fds[0], &byte, 1);
    ::close(pipe_fds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(got, 1) << "the child never reached " << moment;
    EXPECT_TRUE(WIFSIGNALED(status));
  }

  void expect_version_one_whole() {
    start();  // a fresh process's view of the profile
    EXPECT_EQ(read_file(addons() / "demo" / "dist" / "panel.js"), "panel 1.0.0");
    EXPECT_TRUE(fs::exists(addons() / "demo" / "README.md"));
    auto list = call("addons_list").value;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["version"], "1.0.0");
  }

  wm::testing::HttpsFake fake;
  std::string version = "1.0.0";
};

TEST_F(KilledInstall, KeepsTheInstalledAddonWhole) {
  ASSERT_TRUE(call("addons_install_from_registry", {{"id", "demo"}}).ok);
  version = "2.0.0";
  for (const char* moment : {"unpacked", "swapping"}) {
    SCOPED_TRACE(moment);
    kill_child_at(moment);
    expect_version_one_whole();
  }
  // The next installation clears the killed ones' staging folders and lands whole.
  auto a = call("addons_install_from_registry", {{"id", "demo"}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(read_file(addons() / "demo" / "dist" / "panel.js"), "panel 2.0.0");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(addons())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"demo"});
}

}  // namespace
