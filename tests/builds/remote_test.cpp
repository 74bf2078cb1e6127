// The remote build commands against a loopback server: what they send, what they answer, and
// every refusal, the caps enforced while the body streams.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "builds/remote.h"
#include "net/user_agent.h"

namespace wm::builds {
namespace {

using namespace std::chrono_literals;

// Copied out of the request as strings, because the request object does not outlive its handler
// call.
struct Seen {
  std::string path, accept, user_agent;
};

// Routes are added with answer() or endless() first and start() comes after them. The port stays 0
// until start() has bound, so a url() taken earlier would name port 0. Handlers run on httplib's
// own threads, which is why `seen` is only touched under `mutex`.
class Remote : public ::testing::Test {
 protected:
  void SetUp() override {
    server.set_keep_alive_max_count(1);
    // This runs before a route is looked up, so a request for a path without a route is recorded
    // as well. Returning Unhandled lets the normal routing go on to produce the answer.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex);
      seen.push_back({req.path, req.get_header_value("Accept"), req.get_header_value("User-Agent")});
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  void start() {
    // Binding comes before the thread so that the port is known here, on the test's thread, when
    // the addresses below are built.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Waits for the listener, for at least ten seconds before giving up (10,000 sleeps of 1 ms).
    // TearDown's stop() acts on a running server, and the join after it depends on that.
    for (int i = 0; i < 10000 && !server.is_running(); ++i) std::this_thread::sleep_for(1ms);
    env.list_url = url("/list");
    env.paste_base = url("");
    env.paste_name = "PasteBuild";
    env.user_agent = net::product_user_agent();
  }
  void TearDown() override {
    server.stop();
    // listen_after_bind() returns once stop() has been called, so the order matters. A test that
    // never calls start() leaves the thread not joinable, and joining it would throw.
    if (thread.joinable()) thread.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  std::vector<Seen> requests() {
    std::lock_guard lock(mutex);
    return seen;
  }
  void answer(const std::string& path, int status, std::string body) {
    // Status and body are captured by value, since the handler runs later on a server thread,
    // after the caller's strings may be gone.
    server.Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  // A body that would run to `total` bytes, sent in chunks as fast as the client takes them.
  void endless(const std::string& path, uint64_t total) {
    server.Get(path, [total](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/json",
                                       [total, sent = uint64_t{0}](size_t, httplib::DataSink& sink) mutable {
                                         static const std::string chunk(1 << 16, '[');
                                         // `sent` lives in the mutable lambda and carries over
                                         // from call to call. A total of 1 << 30 takes 16,384
                                         // chunks of 65,536 bytes. The body is chunked, so no
                                         // Content-Length tells the client its size in advance.
                                         if (sent >= total) {
                                           sink.done();
                                           return true;
                                         }
                                         sent += chunk.size();
                                         // A false return, once the client has closed the
                                         // connection, ends the body early, so the server need not
                                         // push out the full total.
                                         return sink.write(chunk.data(), chunk.size());
                                       });
    });
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::vector<Seen> seen;
  RemoteEnv env;
};

template <class F>
shell::Answer within_a_minute(F f) {
  // std::launch::async forces a thread of its own. A deferred call would not start during
  // wait_for, which would then report deferred instead of ready. When the minute runs out the
  // failure is recorded first, and get() then waits for the result.
  auto pending = std::async(std::launch::async, f);
  if (pending.wait_for(60s) != std::future_status::ready) ADD_FAILURE() << "the call did not end";
  return pending.get();
}

TEST_F(Remote, TheListIsAnsweredAsJsonOfAnyShapeWithTheProductsIdentity) {
  answer("/list", 200, R"({"schema":1,"generated":"2026-12-11T20:01:20Z","builds":[]})");
  answer("/array", 200, "[1,2]");
  answer("/number", 200, " 42 ");
  start();
  auto got = cw_builds_remote(env);
  ASSERT_TRUE(got.ok) << got.error;
  // The keys come back in the order sent. An object that sorts its keys would dump builds,
  // generated, schema.
  EXPECT_EQ(got.value.dump(), R"({"schema":1,"generated":"2026-12-11T20:01:20Z","builds":[]})");
  env.list_url = url("/array");
  EXPECT_EQ(cw_builds_remote(env).value.dump(), "[1,2]");
  env.list_url = url("/number");
  EXPECT_EQ(cw_builds_remote(env).value.dump(), "42");
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].accept, "application/json");
  EXPECT_EQ(sent[0].user_agent, net::product_user_agent());
  // The line above compares with the same function that filled `env`, so this one pins the actual
  // text.
  EXPECT_TRUE(sent[0].user_agent.starts_with("Wickmere/1.0.12 (")) << sent[0].user_agent;
}

TEST_F(Remote, ListFailuresGiveTheirItalianTexts) {
  // Two quotes and kMaxRemoteBody - 2 letters make a valid JSON string of exactly kMaxRemoteBody
  // bytes. The space added for /over leaves it valid JSON, one byte longer, so only the size can
  // be the reason for refusing it.
  const std::string exact = "\"" + std::string(kMaxRemoteBody - 2, 'a') + "\"";
  answer("/exact", 200, exact);
  answer("/over", 200, exact + " ");
  answer("/304", 304, "");
  answer("/404", 404, "{}");
  answer("/bad", 200, "{\"schema\":");
  // 100,000 nested arrays in 200 KB: refused before anything is built from it.
  answer("/deep", 200, std::string(100'000, '[') + std::string(100'000, ']'));
  endless("/endless", uint64_t{1} << 30);
  // url() is called when the request arrives, after start() has set the port. Building the address
  // here would give port 0.
  server.Get("/hop",
             [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(url("/exact")); });
  start();

  struct Case {
    std::string url;
    std::string error;  // empty: answered
    bool prefix = false;
  };
  // One server serves the whole table, and only list_url changes between cases. The address with a
  // leading space must fail as it stands, not be trimmed into a working one.
  const Case cases[] = {
      {url("/exact"), ""},
      {url("/over"), "File delle build troppo grande."},
      {url("/endless"), "File delle build troppo grande."},
      {url("/304"), "Sito HTTP 304"},
      {url("/404"), "Sito HTTP 404"},
      {url("/bad"), "File delle build illeggibile: ", true},
      {url("/deep"), "File delle build illeggibile: nested deeper than 256 levels"},
      // Redirects only to https: the hop to a plain http address is not followed.
      {url("/hop"), "Sito non raggiungibile: ", true},
      {" " + url("/exact"), "Sito non raggiungibile: ", true},
      {"file:///etc/hostname", "Sito non raggiungibile: ", true},
      {"http://127.0.0.1:9/closed", "Sito non raggiungibile: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    env.list_url = c.url;
    const auto got = within_a_minute([&] { return cw_builds_remote(env); });
    if (c.error.empty()) {
      EXPECT_TRUE(got.ok) << got.error;
    } else if (c.prefix) {
      // The tail of these messages is not pinned, but there must be one: the prefix alone, without
      // a reason, fails.
      EXPECT_TRUE(got.error.starts_with(c.error) && got.error.size() > c.error.size()) << got.error;
    } else {
      EXPECT_EQ(got.error, c.error);
    }
  }
  // Each match adds 1. The /exact case accounts for the single request, so a second one would mean
  // that the redirect was followed or the leading space trimmed.
  size_t exact_requests = 0;
  for (const auto& r : requests()) exact_requests += r.path == "/exact";
  EXPECT_EQ(exact_requests, 1u);
}

TEST_F(Remote, TheListAddressIsCwBuildsUrlWhenItIsNotBlank) {
  const std::string built_in = "https://example.test/wp-content/uploads/wickmere/builds-v1";
  EXPECT_EQ(builds_list_url(nullptr, built_in), built_in);
  EXPECT_EQ(builds_list_url("", built_in), built_in);
  // Space, tab and U+3000, the ideographic space, count as blank together. The lone 0xFF below is
  // not valid UTF-8 and also gives the built-in address.
  EXPECT_EQ(builds_list_url(" \t\xE3\x80\x80", built_in), built_in);
  EXPECT_EQ(builds_list_url("\xFF", built_in), built_in);
  // Trimming only decides whether the value is blank. A value that is not blank is returned with
  // its spaces.
  EXPECT_EQ(builds_list_url(" http://127.0.0.1:1/x ", built_in), " http://127.0.0.1:1/x ");
  // A value set on the machine running the tests would otherwise replace the built-in address.
  unsetenv("CW_BUILDS_URL");
  EXPECT_TRUE(remote_env().list_url.ends_with("/wp-content/uploads/wickmere/builds-v1"));
}

TEST_F(Remote, APasteIsFetchedByItsIdAndAnsweredUnchanged) {
  answer("/abc_-9/raw", 200, "  eNrtWVtv2zYUfu+vIPTsDZIsX5K3NM3WA\n");
  answer("/u/some-one/Zx_1/raw", 200, "code");
  answer("/gone/raw", 404, "nope");
  // A lone 0xE9 is é in Latin-1 but not valid UTF-8. The answer below holds U+FFFD (EF BF BD) in
  // its place, so the text handed back is valid UTF-8.
  answer("/latin/raw", 200, "caf\xE9");
  const std::string over(kMaxRemoteBody + 1, 'A');
  answer("/big/raw", 200, over);
  endless("/endless/raw", uint64_t{1} << 30);
  start();

  auto got = fetch_pobb_code(env, "abc_-9");
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.value, "  eNrtWVtv2zYUfu+vIPTsDZIsX5K3NM3WA\n");
  EXPECT_EQ(fetch_pobb_code(env, "u/some-one/Zx_1").value, "code");
  EXPECT_EQ(fetch_pobb_code(env, "gone").error,
            "PasteBuild returned HTTP 404 Not Found — paste the export code directly instead");
  EXPECT_EQ(fetch_pobb_code(env, "latin").value, "caf\xEF\xBF\xBD");
  const std::string too_big = "PasteBuild sent more than 8 MiB — paste the export code directly instead";
  EXPECT_EQ(within_a_minute([&] { return fetch_pobb_code(env, "big"); }).error, too_big);
  EXPECT_EQ(within_a_minute([&] { return fetch_pobb_code(env, "endless"); }).error, too_big);
  const auto sent = requests();
  // Stops the test before sent[0] and sent[1] are read from a list that is too short.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[1].path, "/u/some-one/Zx_1/raw");
  EXPECT_NE(sent[0].accept, "application/json");  // "Accept" goes with the list only
  EXPECT_EQ(sent[0].user_agent, net::product_user_agent());

  env.paste_base = "http://127.0.0.1:9";
  EXPECT_TRUE(fetch_pobb_code(env, "abc").error.starts_with("Network error fetching PasteBuild: "));
}

TEST_F(Remote, AnIdThatIsNotAPasteIdIsRefusedWithoutARequest) {
  // The server has to be up and paste_base set, or the empty request list at the end would prove
  // nothing.
  start();
  // An accepted id is one segment or u/name/id, as the last loop shows. "a/b" lacks the leading u,
  // "u//x" has an empty name and "u/a/b/c" has a segment too many. Characters such as ?, #, % or a
  // line break would change the meaning of the address the id is put into.
  const char* refused[] = {"../x", "a/b",     "?",         "#",       "%2F",   "a\r\nb", "", "u/",
                           "u//x", "u/name/", "u/na me/x", "u/a/b/c", "x/raw", "a b",    "ö"};
  for (const char* id : refused) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(is_paste_build_id(id));
    EXPECT_EQ(fetch_pobb_code(env, id).error,
              "Not a PasteBuild build id — paste the export code directly instead");
  }
  EXPECT_TRUE(requests().empty());
  for (const char* id : {"u/name/id", "AbC123", "a-b_c"}) EXPECT_TRUE(is_paste_build_id(id)) << id;
}

TEST_F(Remote, OnlyATestBuildTakesALoopbackPasteAddressFromItsEnvironment) {
  setenv("WICKMERE_TEST_PASTE_URL", "http://127.0.0.1:4321/", 1);
  // The trailing slash is dropped, since the path added for a paste starts with its own.
  EXPECT_EQ(remote_env().paste_base, "http://127.0.0.1:4321");
  // This address is not a loopback one, so the variable is ignored.
  setenv("WICKMERE_TEST_PASTE_URL", "https://elsewhere.test", 1);
  EXPECT_NE(remote_env().paste_base, "https://elsewhere.test");
  unsetenv("WICKMERE_TEST_PASTE_URL");
  EXPECT_FALSE(remote_env().paste_base.ends_with("/"));
}

}  // namespace
}  // namespace wm::builds
