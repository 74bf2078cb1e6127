// The updater against a loopback HTTPS feed signed by a test certificate authority.
#include "updater/plugin_updater.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "shell/plugin_app.h"
#include "shell/plugin_fakes.h"
#include "signer.h"

namespace {

using namespace wm::shell;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kData = WICKMERE_TEST_DATA "/updater";

class HttpsLoopback {
 public:
  HttpsLoopback() : server((kData + "/server.pem").c_str(), (kData + "/server.key").c_str()) {}
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 10000 && !server.is_running(); ++i) std::this_thread::sleep_for(1ms);
  }
  ~HttpsLoopback() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  httplib::SSLServer server;
  std::atomic<int> downloads{0};

 private:
  int port_ = 0;
  std::thread thread_;
};

struct UpdaterApp : fake::FakeApp {
  uint64_t add_resource(std::shared_ptr<void> r) override { return resources.add(std::move(r)); }
  std::shared_ptr<void> get_resource(uint64_t rid) override { return resources.get(rid); }
  void send_channel(const std::string&, uint64_t, const json& message) override {
    std::lock_guard lock(mutex);
    events.push_back(message);
  }
  ResourceTable resources;
  std::mutex mutex;
  std::vector<json> events;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("wickmere-updater-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    target = folder / "wickmere";
    std::ofstream(target, std::ios::binary) << old_program;
    fs::permissions(target, fs::perms::owner_all);
    new_program.assign(1000000, '\0');
    for (size_t i = 0; i < new_program.size(); ++i) new_program[i] = static_cast<char>(i * 7 + 3);
    // A program of this platform as far as the install's check reads: this test's own header.
    new_program.replace(0, 64, read_file("/proc/self/exe").substr(0, 64));
    server.server.Get("/wickmere", [this](const httplib::Request&, httplib::Response& res) {
      ++server.downloads;
      res.set_content(new_program, "application/octet-stream");
    });
    server.server.Get("/feed", [this](const httplib::Request& req, httplib::Response& res) {
      seen_accept = req.get_header_value("Accept");
      seen_agent = req.get_header_value("User-Agent");
      if (feed_status != 200) {
        res.status = feed_status;
        if (feed_status == 500) res.set_content("server trouble", "text/plain");
        return;
      }
      res.set_content(feed, "application/json");
    });
    server.start();
  }
  void TearDown() override { fs::remove_all(folder); }

  std::unique_ptr<Plugin> plugin(std::vector<std::string> endpoints = {}) {
    UpdaterOptions o;
    o.endpoints = endpoints.empty() ? std::vector<std::string>{server.url("/feed")} : endpoints;
    o.pubkey = key.setting();
    o.current_version = "1.0.12";
    o.ca_file = kData + "/ca.pem";
    o.executable = target;
    return make_updater_plugin_with(o);
  }
  std::string feed_for(const std::string& version, const std::string& signature,
                       const std::string& extra = "") {
    json f = {{"version", version}, {"notes", "Fixes"}, {"pub_date", "2025-03-01T10:20:30Z"}};
    f["platforms"]["linux-x86_64"] = {{"url", server.url("/wickmere")}, {"signature", signature}};
    std::string s = f.dump();
    return extra.empty() ? s : s.substr(0, s.size() - 1) + "," + extra + "}";
  }
  Answer call(Plugin& p, const std::string& op, json args) {
    Answer out = Answer::failure("no answer");
    Call c{"plugin:updater|" + op, std::move(args), false, "main", "main", [&](Answer a) { out = a; }};
    EXPECT_TRUE(p.handle(app, c));
    return out;  // the fake app runs blocking work inline
  }
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path() != target) out.push_back(e.path().filename().string());
    return out;
  }

  fs::path folder, target;
  const std::string old_program = "#!/bin/sh\necho old\n";
  std::string new_program;
  wm::testing::TestKey key;
  HttpsLoopback server;
  UpdaterApp app;
  std::string feed;
  int feed_status = 200;
  std::string seen_accept, seen_agent;
};

TEST_F(Updater, CheckOffersOnlyANewerReleaseAndAsksForJson) {
  struct Case {
    std::string version;
    bool offered;
  } cases[] = {{"1.0.13", true},  {"v1.0.13", true},      {"1.0.12", false},     {"v1.0.12", false},
               {"1.0.11", false}, {"1.0.12-rc.1", false}, {"1.0.13-rc.1", true}, {"2.0.0", true}};
  auto p = plugin();
  for (const auto& c : cases) {
    feed = feed_for(c.version, "c2ln");
    Answer a = call(*p, "check", {{"timeout", 15000}});
    ASSERT_TRUE(a.ok) << c.version << ": " << a.error;
    if (!c.offered) {
      EXPECT_TRUE(a.value.is_null()) << c.version;
      continue;
    }
    ASSERT_TRUE(a.value.is_object()) << c.version;
    EXPECT_EQ(a.value["version"], c.version[0] == 'v' ? c.version.substr(1) : c.version);
    EXPECT_EQ(a.value["currentVersion"], "1.0.12");
    EXPECT_EQ(a.value["date"], "2025-03-01T10:20:30Z");
    EXPECT_EQ(a.value["body"], "Fixes");
    EXPECT_EQ(a.value["rawJson"]["version"], c.version);
    EXPECT_TRUE(app.resources.get(a.value["rid"].get<uint64_t>()));
  }
  EXPECT_EQ(seen_accept, "application/json");
  EXPECT_EQ(seen_agent, "Wickmere-updater/1.0.12");

  feed_status = 204;
  Answer none = call(*p, "check", json::object());
  ASSERT_TRUE(none.ok) << none.error;
  EXPECT_TRUE(none.value.is_null());
}

TEST_F(Updater, CheckErrorsNameWhatWasWrong) {
  struct Case {
    int status;
    std::string body;
    std::string error;
  } cases[] = {
      {500, "", "the update feed answered 500 Internal Server Error"},
      {404, "", "the update feed answered 404 Not Found"},
      {200, "<html>maintenance</html>",
       "the update feed is not JSON: [json.exception.parse_error.101] parse error at line 1, column 1: "
       "syntax "
       "error while parsing value - invalid literal; last read: '<'"},
      {200, R"({"version":"1.0.13","signature":"c2ln"})", "the update feed has no `url`"},
      {200, R"({"version":"1.0.13","url":"https://127.0.0.1/x"})", "the update feed has no `signature`"},
      {200,
       R"({"version":"1.0.13","pub_date":"2025-02-30T00:00:00Z","url":"https://127.0.0.1/x","signature":"s"})",
       "the update feed's `pub_date` \"2025-02-30T00:00:00Z\" is not an RFC 3339 time"},
  };
  auto p = plugin();
  for (const auto& c : cases) {
    feed_status = c.status;
    feed = c.body;
    Answer a = call(*p, "check", json::object());
    EXPECT_FALSE(a.ok) << c.body;
    EXPECT_EQ(a.error, c.error);
  }
}

TEST_F(Updater, AStalledFeedEndsWithinTheTimeLimitAndPlainHttpIsRefused) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(s, 4), 0);  // never accepted: the handshake never gets an answer
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  auto p = plugin({"https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/feed"});
  Answer a = call(*p, "check", {{"timeout", 1000}});
  close(s);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error.rfind("the update feed could not be read: ", 0), 0u) << a.error;

  auto plain = plugin({"http://127.0.0.1:9/feed"});
  Answer b = call(*plain, "check", json::object());
  EXPECT_FALSE(b.ok);
  EXPECT_EQ(b.error.rfind("the update feed could not be read: ", 0), 0u) << b.error;
}

TEST_F(Updater, InstallsAVerifiedReleaseWithProgressEvents) {
  feed = feed_for("1.0.13", key.sign(new_program));
  auto p = plugin();
  Answer offer = call(*p, "check", json::object());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  Answer a = call(*p, "download_and_install",
                  {{"rid", offer.value["rid"]}, {"onEvent", {{"__channel__", 3}}}, {"timeout", 600000}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(read_file(target), new_program);
  EXPECT_TRUE((fs::status(target).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_TRUE(leftovers().empty());

  std::lock_guard lock(app.mutex);
  ASSERT_GE(app.events.size(), 3u);
  EXPECT_EQ(app.events.front().dump(), R"({"event":"Started","data":{"contentLength":1000000}})");
  EXPECT_EQ(app.events.back().dump(), R"({"event":"Finished"})");
  uint64_t total = 0;
  for (size_t i = 1; i + 1 < app.events.size(); ++i) {
    EXPECT_EQ(app.events[i]["event"], "Progress");
    total += app.events[i]["data"]["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(total, new_program.size());
}

TEST_F(Updater, AFileThatFailsTheCheckIsNeverInstalled) {
  wm::testing::TestKey other;
  std::string flipped = new_program;
  flipped[500000] ^= 0x40;
  auto wrong_id = key.parts(new_program);
  wrong_id.signature_line = wm::testing::to_base64(other.record("Ed") + key.raw_sign(new_program));
  wm::testing::TestKey same_id = other;
  same_id.id = key.id;
  struct Case {
    const char* name;
    std::string signature;
    const char* error;
  } cases[] = {
      {"one flipped byte", key.sign(flipped), "does not match the downloaded file"},
      {"wrong key id", wm::testing::TestKey::join(wrong_id), "signed with another key"},
      {"wrong key", same_id.sign(new_program), "does not match the downloaded file"},
      {"bad base64", "!!!", "not base64"},
      {"changed trusted comment",
       wm::testing::TestKey::join(key.parts(new_program), "timestamp:2\tfile:wickmere"),
       "trusted comment does not match"},
      {"signed for an older release",
       key.sign(new_program, wm::testing::trusted_comment({"1.0.11", wm::shell::update_platform_key()})),
       "is for version 1.0.11, not 1.0.13"},
      {"signed for another platform",
       key.sign(new_program, wm::testing::trusted_comment({"1.0.13", "linux-riscv64"})),
       "is for the platform linux-riscv64"},
  };
  auto p = plugin();
  for (const auto& c : cases) {
    feed = feed_for("1.0.13", c.signature);
    Answer offer = call(*p, "check", json::object());
    ASSERT_TRUE(offer.ok && offer.value.is_object()) << c.name << ": " << offer.error;
    Answer a =
        call(*p, "download_and_install", {{"rid", offer.value["rid"]}, {"onEvent", {{"__channel__", 3}}}});
    EXPECT_FALSE(a.ok) << c.name;
    EXPECT_NE(a.error.find(c.error), std::string::npos) << c.name << ": " << a.error;
    EXPECT_EQ(a.error.rfind("the update was not installed: ", 0), 0u) << a.error;
    EXPECT_EQ(read_file(target), old_program) << c.name;
    EXPECT_TRUE(leftovers().empty()) << c.name;
  }
}

TEST_F(Updater, AFolderThatIsNotWritableOrAReleasedHandleInstallsNothing) {
  feed = feed_for("1.0.13", key.sign(new_program));
  UpdaterOptions o;
  o.endpoints = {server.url("/feed")};
  o.pubkey = key.setting();
  o.current_version = "1.0.12";
  o.ca_file = kData + "/ca.pem";
  o.executable = "/sys/wickmere";  // a folder nobody may create files in, root included
  auto p = make_updater_plugin_with(o);
  Answer offer = call(*p, "check", json::object());
  ASSERT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
  Answer a =
      call(*p, "download_and_install", {{"rid", offer.value["rid"]}, {"onEvent", {{"__channel__", 3}}}});
  EXPECT_EQ(a.error,
            "cannot install the update: the program's folder /sys is not writable (an install managed by the "
            "system's packages is updated through them)");
  EXPECT_EQ(server.downloads, 0);

  auto q = plugin();
  Answer second = call(*q, "check", json::object());
  ASSERT_TRUE(second.ok && second.value.is_object());
  const uint64_t rid = second.value["rid"].get<uint64_t>();
  ASSERT_TRUE(app.resources.close(rid));
  Answer gone = call(*q, "download_and_install", {{"rid", rid}, {"onEvent", {{"__channel__", 3}}}});
  EXPECT_EQ(gone.error, "update handle " + std::to_string(rid) + " is not open");
  EXPECT_EQ(call(*q, "download_and_install", {{"rid", rid}}).error,
            "invalid args `onEvent` for command `download_and_install`: expected a channel");
  EXPECT_EQ(read_file(target), old_program);
  EXPECT_EQ(server.downloads, 0);
}

}  // namespace

namespace {

TEST_F(Updater, ADownloadWithoutALengthStartsWithNullAndAFailedOneInstallsNothing) {
  server.server.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
          if (offset < new_program.size())
            sink.write(new_program.data() + offset, std::min<size_t>(100000, new_program.size() - offset));
          else
            sink.done();
          return true;
        });
  });
  auto p = plugin();
  auto offer_for = [&](const std::string& path) {
    json f = {{"version", "1.0.13"}, {"url", server.url(path)}, {"signature", key.sign(new_program)}};
    feed = f.dump();
    Answer offer = call(*p, "check", json::object());
    EXPECT_TRUE(offer.ok && offer.value.is_object()) << offer.error;
    return offer.value["rid"];
  };

  Answer missing =
      call(*p, "download_and_install", {{"rid", offer_for("/missing")}, {"onEvent", {{"__channel__", 3}}}});
  EXPECT_EQ(missing.error, "the update download answered 404 Not Found");
  EXPECT_EQ(read_file(target), old_program);
  EXPECT_TRUE(leftovers().empty());

  {
    std::lock_guard lock(app.mutex);
    app.events.clear();
  }
  Answer chunked =
      call(*p, "download_and_install", {{"rid", offer_for("/chunked")}, {"onEvent", {{"__channel__", 3}}}});
  ASSERT_TRUE(chunked.ok) << chunked.error;
  EXPECT_EQ(read_file(target), new_program);
  std::lock_guard lock(app.mutex);
  ASSERT_FALSE(app.events.empty());
  EXPECT_EQ(app.events.front().dump(), R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(app.events.back().dump(), R"({"event":"Finished"})");
}

}  // namespace
