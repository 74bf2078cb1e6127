// The registry and registry installation against loopback HTTPS fakes, and panel reading.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <thread>

#include "addon_fixture.h"
#include "addons/install.h"
#include "addons/panel.h"
#include "addons/registry.h"
#include "https_fake.h"
#include "zip_builder.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using wm::json;
using wm::addons::parse_github_owner_repo;
using wm::addons::parse_registry_addons;
using wm::testing::build_zip;
using wm::testing::read_file;
using wm::testing::write_file;

// Follows an add-on from the registry's text to an installed folder and its panel. The Registry
// tests feed the parsers directly. The RegistryInstall fixture serves a registry and a package
// over loopback HTTPS, and its tests change registry, package or served_tag and then install,
// checking the error, the files on disk and the stored record. The Panel test writes add-on
// folders by hand and reads them back through the same call() commands.
TEST(Registry, Formats) {
  auto a = parse_registry_addons(R"({"addons":[{"id":1},{"id":"x"},
      {"id":"h","repoUrl":null,"homepage":"https://h"},{"id":"h2","homepage":"https://h"},
      {"id":"v","latestVersion":2,"latest_version":"9"},{"id":"g","games":["POE2",7,"poe9"]},
      {"id":"c","compatible":"no","trust":"community"}]})");
  ASSERT_TRUE(a.ok()) << a.error;
  // The entry with the numeric id is dropped, so the indexes below start at x: 0 is x, 1 h, 2 h2,
  // 3 v, 4 g, 5 c.
  json out = json::array();
  for (const auto& e : *a.value) out.push_back(wm::addons::to_json(e));
  // Comparing the whole dump pins every default and also the order of the keys.
  EXPECT_EQ(out[0].dump(),
            R"({"id":"x","name":"Unnamed addon","author":"Unknown author","repoUrl":"",)"
            R"("description":"","latestVersion":"0.0.0","trust":"unverified","compatible":true,"games":[]})");
  // A repoUrl that is present but null stays empty; homepage stands in only when the key is
  // missing, as for h2.
  EXPECT_EQ(out[1]["repoUrl"], "");
  EXPECT_EQ(out[2]["repoUrl"], "https://h");
  // The same holds here: the number under latestVersion gives the default, and latest_version is
  // not consulted.
  EXPECT_EQ(out[3]["latestVersion"], "0.0.0");
  // POE2 is lowercased and kept; the number and the unknown poe9 are dropped without failing the
  // entry.
  EXPECT_EQ(out[4]["games"], json::array({"poe2"}));
  // Only a real boolean can mark an add-on incompatible; the string "no" leaves the default.
  EXPECT_EQ(out[5]["compatible"], true);
  EXPECT_EQ(out[5]["trust"], "community");

  // Here addons is an object, not a list, so packages is read. Its entries have other defaults,
  // such as trust verified, and the version may come from latest or from the versions list.
  auto p = parse_registry_addons(
      R"({"addons":{},"packages":[{"id":"p","versions":[{"version":"2.1.0"}]},{"id":"q","latest":"3"}]})");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ((*p.value)[0].latestVersion, "2.1.0");
  EXPECT_EQ((*p.value)[0].trust, "verified");
  EXPECT_EQ((*p.value)[0].description, "From registry package index");
  EXPECT_EQ((*p.value)[1].latestVersion, "3");
  for (const char* bad : {"[]", R"({"addons":1,"packages":{}})"})
    EXPECT_EQ(parse_registry_addons(bad).error, "Unsupported registry format");
  // Malformed JSON must fail, but the message is left open.
  EXPECT_FALSE(parse_registry_addons("{").ok());
}

TEST(Registry, Links) {
  auto net = wm::addons::addon_net_from_build();
  // Fixes the host, so the cases don't depend on the build's settings.
  net.github_host = "github.com";
  struct Case {
    const char* link;
    const char* owner;  // nullptr: no result
    const char* repo;
  } cases[] = {
      {"https://github.com/o/r.git/", "o", "r"},     {"http://github.com/o/r/tree/main", "o", "r"},
      {"https://github.com/o", nullptr, nullptr},    {"https://gitlab.com/o/r", nullptr, nullptr},
      {"HTTPS://github.com/o/r", nullptr, nullptr},  {"https://github.com/../r", nullptr, nullptr},
      {"https://github.com/o/..", nullptr, nullptr}, {"https://github.com/o/r?x", nullptr, nullptr},
      {"https://github.com/o/r.git.git", "o", "r"},  {"https://github.com//r", nullptr, nullptr},
  };
  // Owner and repo are the first two path parts. Anything after them is ignored and repeated .git
  // endings are stripped, so r.git.git gives r. An upper-case scheme, an empty or dotted part and
  // a query are refused, not repaired.
  for (const auto& c : cases) {
    auto r = parse_github_owner_repo(net, c.link);
    if (!c.owner) {
      EXPECT_FALSE(r) << c.link;
    } else {
      ASSERT_TRUE(r) << c.link;
      EXPECT_EQ(r->first, c.owner);
      EXPECT_EQ(r->second, c.repo);
    }
  }
}

// Each test starts with a mismatch on purpose: the registry says v1.4.0 while the release is
// served under 1.4.0. A plain install therefore gets a 404 for the first tag and the package for
// the second.
class RegistryInstall : public wm::testing::AddonTest {
 protected:
  void SetUp() override {
    // A value from the developer's environment would be asked before the fake registry.
    unsetenv("TALLOWMARK_REGISTRY_URL");
    // The document is dumped anew for each request, so assigning to registry changes the next
    // answer.
    fake.server.Get("/registry.v1.json", [this](const httplib::Request&, httplib::Response& res) {
      ++registry_hits;
      res.set_content(registry.dump(), "application/json");
    });
    fake.server.Get(R"(/o/r/releases/download/([^/]+)/tallowmark-addon.zip)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                      // Handlers run on the server's threads; the lock covers the recorded
                      // requests and the package being sent.
                      std::lock_guard lock(mutex);
                      tags.push_back(req.matches[1]);
                      agents.push_back(req.get_header_value("User-Agent"));
                      if (req.matches[1] != served_tag) {
                        res.status = 404;
                        return;
                      }
                      res.set_content(package, "application/zip");
                    });
    // The port is known only after this, and both fake.net() and fake.base() below build addresses
    // from it.
    fake.start();
    wm::addons::set_addon_net_for_testing(fake.net());
    registry = {
        {"addons", {{{"id", "demo"}, {"repoUrl", fake.base() + "/o/r"}, {"latestVersion", "v1.4.0"}}}}};
    package = zip_of(manifest());
  }
  // These settings outlive the fixture, so they are put back for the next test. The pause hook
  // matters most: it can hold references to a finished test's local variables.
  void TearDown() override {
    unsetenv("TALLOWMARK_REGISTRY_URL");
    wm::addons::set_addon_net_for_testing(wm::addons::addon_net_from_build());
    wm::addons::set_install_pause_for_testing(nullptr);
  }
  // The panel text is what tells one package from another once it is installed.
  static std::string zip_of(const json& manifest, const std::string& panel = "export default 1;") {
    return build_zip(
        {{"plugin.manifest.json", manifest.dump()}, {"README.md", "# r"}, {"dist/panel.js", panel}});
  }
  wm::testing::HttpsFake fake;
  json registry;
  std::string package;
  std::string served_tag = "1.4.0";
  std::mutex mutex;
  std::vector<std::string> tags, agents;
  std::atomic<int> registry_hits{0};
};

TEST_F(RegistryInstall, InstallsFromTheSecondTagAndReadsThePanel) {
  auto a = call("addons_install_from_registry", {{"id", "demo"}});
  ASSERT_TRUE(a.ok) << a.error;
  // The registry entry gives no trust, so the cautious default is recorded.
  EXPECT_EQ(a.value["trust"], "unverified");
  EXPECT_EQ(a.value["source"], "registry");
  // The version is tried as written first, then without its v.
  EXPECT_EQ(tags, (std::vector<std::string>{"v1.4.0", "1.4.0"}));
  EXPECT_TRUE(agents[0].starts_with("Wickmere/1.0.12 ("));
  EXPECT_EQ(read_file(addons() / "demo" / "dist" / "panel.js"), "export default 1;");
  auto panel = call("addons_read_panel", {{"id", "demo"}});
  ASSERT_TRUE(panel.ok) << panel.error;
  EXPECT_EQ(panel.value.dump(), R"({"code":"export default 1;","title":"Demo"})");
  // Nothing of the staging is left beside the add-on.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(addons())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"demo"});
}

TEST_F(RegistryInstall, RefusalsBeforeAndAfterTheDownload) {
  // Neither tag matches now, so both tries get a 404, and the error names the last one, 1.4.0.
  served_tag = "none";
  auto a = call("addons_install_from_registry", {{"id", "demo"}});
  EXPECT_EQ(a.error, "Failed to download tallowmark-addon.zip for o/r@1.4.0: HTTP 404 Not Found for " +
                         fake.url("/o/r/releases/download/1.4.0/tallowmark-addon.zip"));
  served_tag = "1.4.0";
  struct Case {
    const char* name;
    json entry;
    std::string error;
  } cases[] = {
      {"absent", {{"id", "other"}}, "Addon demo not found in registry"},
      {"incompatible",
       {{"id", "demo"}, {"compatible", false}, {"repoUrl", fake.base() + "/o/r"}},
       "Addon demo is not compatible with this app version"},
      {"no link", {{"id", "demo"}}, "Addon demo has no installable GitHub repoUrl"},
      {"climbing version",
       {{"id", "demo"},
        {"repoUrl", fake.base() + "/o/r"},
        {"latestVersion", "../../x/y/releases/download/z"}},
       "Failed to download tallowmark-addon.zip for o/r@../../x/y/releases/download/z: HTTP 404 Not Found "
       "for " +
           fake.url("/o/r/releases/download/..%2F..%2Fx%2Fy%2Freleases%2Fdownload%2Fz/tallowmark-addon.zip")},
  };
  // The slashes of the climbing version are sent as %2F, so the version stays a single path
  // segment and can't lead to another repository's release. The message shows it unencoded after
  // the @.
  for (const auto& c : cases) {
    registry = {{"addons", {c.entry}}};
    EXPECT_EQ(call("addons_install_from_registry", {{"id", "demo"}}).error, c.error) << c.name;
  }
  // No refusal may leave a record or a folder behind.
  EXPECT_EQ(stored(), "<none>");
  EXPECT_FALSE(fs::exists(addons() / "demo"));
}

TEST_F(RegistryInstall, ABadPackageLeavesTheInstalledOneWhole) {
  ASSERT_TRUE(call("addons_install_from_registry", {{"id", "demo"}}).ok);
  // Taken after a good install, as the state that each failing package must leave unchanged.
  const std::string before = stored();
  // An empty error means the install must succeed. The package that fails at entry 3 has two
  // readable entries before the bad one, so it breaks off after unpacking has begun.
  struct Case {
    const char* name;
    std::string package;
    std::string error;
  } cases[] = {
      {"manifest in a sub-folder", build_zip({{"my-addon/plugin.manifest.json", manifest().dump()}}),
       "Downloaded package is missing plugin.manifest.json at its root"},
      {"another id", zip_of(manifest("someone-else")),
       "Downloaded package id someone-else does not match demo"},
      {"fails at entry 3",
       build_zip({{"plugin.manifest.json", "{}"}, {"README.md", "r"}, {"dist/x.js", "x", 12}}),
       "Compression method not supported"},
      {"not a zip", "garbage garbage garbage garbage", "Not a zip archive"},
      {"climbing name",
       build_zip({{"plugin.manifest.json", manifest().dump()},
                  {"README.md", "r"},
                  {"dist/panel.js", "new"},
                  {"../e", "escaped"}}),
       ""},
  };
  // The climbing-name case has to stay last: it really installs and replaces the panel, while the
  // cases before it expect the first panel to be still in place.
  for (const auto& c : cases) {
    package = c.package;
    auto a = call("addons_install_from_registry", {{"id", "demo"}});
    if (c.error.empty()) {
      // Skipped, and nothing lands outside the add-ons folder.
      EXPECT_TRUE(a.ok) << a.error;
      EXPECT_FALSE(fs::exists(addons() / "e"));
      EXPECT_FALSE(fs::exists(config() / "e"));
      EXPECT_EQ(read_file(addons() / "demo" / "dist" / "panel.js"), "new");
      continue;
    }
    EXPECT_EQ(a.error, c.error) << c.name;
    EXPECT_EQ(read_file(addons() / "demo" / "dist" / "panel.js"), "export default 1;") << c.name;
    EXPECT_EQ(stored(), before) << c.name;
  }
}

TEST_F(RegistryInstall, AFailedRecordWriteSwapsTheOldPackageBack) {
  ASSERT_TRUE(call("addons_install_from_registry", {{"id", "demo"}}).ok);
  const std::string before = stored();
  // settings.json turned into a folder: the next save's rename over it fails.
  fs::remove(config() / "settings.json");
  // The file inside makes the folder non-empty, and a file can't be renamed over a folder, so the
  // record can't be saved although download and unpacking work.
  write_file(config() / "settings.json" / "x", "x");
  package = zip_of(manifest(), "newer");
  auto a = call("addons_install_from_registry", {{"id", "demo"}});
  EXPECT_FALSE(a.ok);
  // Files and record must agree again: the old panel, not "newer", with the old record.
  EXPECT_EQ(read_file(addons() / "demo" / "dist" / "panel.js"), "export default 1;");
  EXPECT_EQ(stored(), before);
  fs::remove_all(config() / "settings.json");
}

TEST_F(RegistryInstall, TwoInstallsOfOneIdLeaveOneWholePackage) {
  ASSERT_TRUE(call("addons_install_from_registry", {{"id", "demo"}}).ok);
  // Two packages that differ in every file; whichever lands last must be whole.
  const std::string second = zip_of(manifest(), "second");
  std::promise<void> both_unpacked;
  std::atomic<int> unpacked{0};
  std::shared_future<void> go = both_unpacked.get_future().share();
  // Each install stops here once its package is unpacked, until the other has come as far. Both
  // then go on to replace the same folder at nearly the same time, which is the overlap being
  // tested.
  wm::addons::set_install_pause_for_testing([&](const char* moment) {
    if (std::string_view(moment) != "unpacked") return;
    // Just one thread sees the count reach 2; setting a promise twice would throw.
    if (++unpacked == 2) both_unpacked.set_value();
    go.wait();
  });
  auto net = fake.net();
  // Runs until it waits in the hook. By then its download is finished, so changing package
  // afterwards affects only the second install.
  std::thread a([&] { EXPECT_TRUE(wm::addons::install_from_registry(*app, net, "demo").ok()); });
  // The second install fetches the second package: serve it once the first has its bytes.
  while (unpacked.load() < 1) std::this_thread::yield();
  {
    // The download handler reads package under this same lock.
    std::lock_guard lock(mutex);
    package = second;
  }
  std::thread b([&] { EXPECT_TRUE(wm::addons::install_from_registry(*app, net, "demo").ok()); });
  a.join();
  b.join();
  const std::string panel = read_file(addons() / "demo" / "dist" / "panel.js");
  // Which install finishes last is left open, so either text will do, but not a mixture or a
  // missing file.
  EXPECT_TRUE(panel == "export default 1;" || panel == "second") << panel;
  // Two successful installs of one id still make one record.
  EXPECT_EQ(wm::addons::read_addons(*app).size(), 1u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(addons())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"demo"});
}

TEST_F(RegistryInstall, DownloadsStayOnHttpsAndUnderTheCap) {
  // A redirect to another https server is followed; one to plain http is not.
  wm::testing::HttpsFake other;
  other.server.Get("/pkg.zip", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex);
    res.set_content(package, "application/zip");
  });
  // No length is announced and the provider never reports an end, so only the client's own limit
  // can stop this download.
  other.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
      static const std::string block(65536, 'z');
      // The write reports failure once the client has hung up, which ends the stream.
      return sink.write(block.data(), block.size());
    });
  });
  other.start();
  fake.server.Get("/to-https", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(other.url("/pkg.zip"));
  });
  fake.server.Get("/to-http", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:" + std::to_string(other.port()) + "/pkg.zip");
  });
  auto net = fake.net();
  // The target uses the same test certificates, so the one ca_file covers both servers.
  EXPECT_EQ(wm::addons::http_get_bytes(net, fake.url("/to-https")).value, package);
  EXPECT_FALSE(wm::addons::http_get_bytes(net, fake.url("/to-http")).ok());
  // With blocks of 64 KiB, sixteen fill this limit exactly and the seventeenth goes over it.
  net.package_max = 1024 * 1024;
  EXPECT_EQ(wm::addons::http_get_bytes(net, other.url("/endless")).error, "Package download too large");
  // Tag x is not the served one. The failure gives status and address, not the body of the error
  // page.
  EXPECT_EQ(wm::addons::http_get_bytes(net, fake.url("/o/r/releases/download/x/tallowmark-addon.zip")).error,
            "HTTP 404 Not Found for " + fake.url("/o/r/releases/download/x/tallowmark-addon.zip"));
}

TEST_F(RegistryInstall, RegistryCandidates) {
  // An environment registry answering 500 moves on to the built-in one.
  wm::testing::HttpsFake broken;
  broken.server.Get("/reg", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  broken.server.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"addons":[]})", "application/json");
  });
  broken.start();
  // The spaces and the line break around the address check that the value is trimmed before use.
  setenv("TALLOWMARK_REGISTRY_URL", ("  " + broken.url("/reg") + "\n").c_str(), 1);
  auto a = call("addons_load_registry");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value.size(), 1u);
  // One hit shows that the built-in registry was asked after the failure, and the single entry
  // above is its demo.
  EXPECT_EQ(registry_hits.load(), 1);
  // An empty list is an answer: the built-in registry is not asked.
  setenv("TALLOWMARK_REGISTRY_URL", broken.url("/empty").c_str(), 1);
  EXPECT_EQ(call("addons_load_registry").value, json::array());
  // Still one, so the empty list did not lead to a second request.
  EXPECT_EQ(registry_hits.load(), 1);
  // Every candidate failing names the last one only.
  auto net = fake.net();
  // Both candidates now point at the failing address, leaving nothing to fall back on.
  net.registry_url = broken.url("/reg");
  setenv("TALLOWMARK_REGISTRY_URL", broken.url("/reg").c_str(), 1);
  EXPECT_EQ(wm::addons::resolve_registry_addons(net, std::nullopt).error,
            "Remote registry failed: " + broken.url("/reg") +
                ": Registry request failed (500 Internal Server Error) for " + broken.url("/reg"));
  // A registry body past its cap.
  net.registry_max = 10;
  // The served document is far longer than 10 bytes, so it is refused for its size before its
  // content matters.
  EXPECT_EQ(wm::addons::fetch_registry_from_url(net, fake.url("/registry.v1.json")).error,
            "Registry too large");
  // Explicit sources.
  EXPECT_EQ(call("addons_load_registry", {{"path", "/no/such/registry.json"}}).error,
            "Explicit registry path not found: /no/such/registry.json");
  // The scheme is matched in lower case only, so this counts as a file path and is looked for on
  // disk.
  EXPECT_EQ(call("addons_load_registry", {{"path", "HTTPS://example.org/r.json"}}).error,
            "Explicit registry path not found: HTTPS://example.org/r.json");
  write_file(env.root() / "r.json", R"({"packages":[{"id":"p"}]})");
  // A local file may use the packages form as well.
  EXPECT_EQ(call("addons_load_registry", {{"path", (env.root() / "r.json").string()}}).value[0]["id"], "p");
}

using Panel = wm::testing::AddonTest;

TEST_F(Panel, PathRulesAndTitles) {
  // The neighbour's panel is the target that the escaping paths and the link below try to reach.
  write_file(addons() / "other" / "dist" / "panel.js", "other");
  write_file(addons() / "p" / "dist" / "panel.js", "mine");
  fs::create_symlink(addons() / "other" / "dist" / "panel.js", addons() / "p" / "dist" / "link.js");
  struct Case {
    json manifest;
    std::string answer;  // the code, or the error
    bool ok;
  } cases[] = {
      {{{"name", "N"}}, "This add-on does not provide a panel", false},
      {{{"entry", {{"panel", 5}}}}, "This add-on does not provide a panel", false},
      {{{"entry", {{"panel", "panel.js"}}}}, "entry.panel must be a relative './' path", false},
      {{{"entry", {{"panel", "/panel.js"}}}}, "entry.panel must be a relative './' path", false},
      {{{"entry", {{"panel", ".\\panel.js"}}}}, "entry.panel must be a relative './' path", false},
      {{{"entry", {{"panel", "./"}}}}, "Is a directory", false},
      {{{"entry", {{"panel", "./../other/dist/panel.js"}}}},
       "entry.panel escapes the addon directory",
       false},
      {{{"entry", {{"panel", "./../other/dist/none.js"}}}}, "No such file or directory", false},
      {{{"entry", {{"panel", "./dist/link.js"}}}}, "entry.panel escapes the addon directory", false},
      {{{"entry", {{"panel", "./dist/../dist/panel.js"}}}}, "mine", true},
  };
  // The path must start with ./ as text and is then resolved on disk before the folder check. So
  // none.js outside reports a missing file rather than an escape, link.js is refused for where it
  // points, and ./dist/../dist/panel.js is fine because it ends inside. A lone ./ passes as the
  // add-on's own folder and fails only on reading.
  for (const auto& c : cases) {
    write_file(addons() / "p" / "plugin.manifest.json", c.manifest.dump());
    auto a = call("addons_read_panel", {{"id", "p"}});
    EXPECT_EQ(a.ok, c.ok) << c.manifest.dump();
    // One comparison serves both outcomes, as answer holds the code or the error text.
    EXPECT_EQ(a.ok ? a.value["code"].get<std::string>() : a.error, c.answer) << c.manifest.dump();
  }
  // Only the first panel can give the title. If it has none, the add-on's name is used even when a
  // later panel has a title, and a name that is not a string gives "Add-on".
  struct Title {
    json manifest;
    const char* title;
  } titles[] = {
      {{{"name", "N"}, {"contributions", {{"view", {{"panels", json::array()}}}}}}, "N"},
      {{{"name", "N"}, {"contributions", {{"view", {{"panels", {{{"x", 1}}, {{"title", "later"}}}}}}}}}, "N"},
      {{{"name", 3}}, "Add-on"},
      {{{"name", "N"}, {"contributions", {{"view", {{"panels", {{{"title", "T"}}}}}}}}}, "T"},
  };
  for (auto& t : titles) {
    // Added to every manifest here, so the rows hold only what affects the title.
    t.manifest["entry"] = {{"panel", "./dist/panel.js"}};
    write_file(addons() / "p" / "plugin.manifest.json", t.manifest.dump());
    EXPECT_EQ(call("addons_read_panel", {{"id", "p"}}).value["title"], t.title);
  }
  // The dots are refused as an id, while absent is a valid id whose folder does not exist, hence
  // the system's error below.
  EXPECT_EQ(call("addons_read_panel", {{"id", "..."}}).error, "Invalid addon id: ...");
  EXPECT_EQ(call("addons_read_panel", {{"id", "absent"}}).error, "No such file or directory");
}

}  // namespace
