#include "net/http.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using wm::net::ErrorKind;

// A loopback server on an ephemeral port, stopped when the test ends.
class Loopback {
 public:
  Loopback() = default;
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    // stop() only ends a loop that runs, so wait for it (bounded) before a test may stop it.
    for (int i = 0; i < 10000 && !server.is_running(); ++i) std::this_thread::sleep_for(1ms);
  }
  ~Loopback() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
};

wm::net::Response expect_response(const wm::net::Result& r) {
  if (const auto* e = std::get_if<wm::net::Error>(&r)) ADD_FAILURE() << e->message;
  return std::holds_alternative<wm::net::Response>(r) ? std::get<wm::net::Response>(r) : wm::net::Response{};
}

wm::net::Error expect_error(const wm::net::Result& r) {
  if (std::holds_alternative<wm::net::Response>(r)) ADD_FAILURE() << "expected an error";
  return std::holds_alternative<wm::net::Error>(r) ? std::get<wm::net::Error>(r) : wm::net::Error{};
}

TEST(Http, SendsTheRequestAndKeepsOnlyTheFinalResponsesHeaders) {
  Loopback lb;
  lb.server.Get("/start", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Hop", "first");
    res.set_redirect("/end");
  });
  lb.server.Get("/end", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Final", "yes");
    res.set_content(req.get_header_value("User-Agent") + "|" + req.get_header_value("Accept"), "text/plain");
  });
  lb.start();

  wm::net::Request req;
  req.url = lb.url("/start");
  req.user_agent = "Wickmere/1.0.12 (https://example.invalid)";
  req.headers = {{"Accept", "application/json"}};
  const auto res = expect_response(wm::net::perform(req));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "Wickmere/1.0.12 (https://example.invalid)|application/json");
  EXPECT_EQ(res.header("x-final"), "yes");
  EXPECT_EQ(res.header("X-Hop"), std::nullopt);
  EXPECT_EQ(res.effective_url, lb.url("/end"));
}

TEST(Http, FollowsRedirectsOnlyToHttpsWhenAsked) {
  Loopback lb;
  std::atomic<int> reached{0};
  lb.server.Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/end"); });
  lb.server.Get("/end", [&](const httplib::Request&, httplib::Response& res) {
    ++reached;
    res.set_content("end", "text/plain");
  });
  lb.start();
  wm::net::Request request;
  request.url = lb.url("/hop");
  EXPECT_EQ(expect_response(wm::net::perform(request)).body, "end");
  request.https_redirects_only = true;  // the first address may still be http
  EXPECT_EQ(expect_error(wm::net::perform(request)).kind, ErrorKind::InvalidRequest);
  EXPECT_EQ(reached.load(), 1);
}

TEST(Http, PostsTheBodyAndReportsStatusesThatAreNotSuccess) {
  Loopback lb;
  lb.server.Post("/q", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 400;
    res.set_content("got " + req.body, "text/plain");
  });
  lb.start();
  wm::net::Request req;
  req.method = "POST";
  req.url = lb.url("/q");
  req.body = R"({"query":1})";
  req.headers = {{"Content-Type", "application/json"}};
  const auto res = expect_response(wm::net::perform(req));
  EXPECT_EQ(res.status, 400);
  EXPECT_FALSE(res.ok());
  EXPECT_EQ(res.body, R"(got {"query":1})");
}

TEST(Http, CapsTheBodyWhileItStreams) {
  Loopback lb;
  // Chunked, so no length announces the size beforehand.
  lb.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
      const std::string block(64 * 1024, 'x');
      for (int i = 0; i < 64; ++i)
        if (!sink.write(block.data(), block.size())) return false;
      sink.done();
      return true;
    });
  });
  lb.start();
  wm::net::Request req;
  req.url = lb.url("/big");
  req.max_body = 1024 * 1024;
  EXPECT_EQ(expect_error(wm::net::perform(req)).kind, ErrorKind::TooLarge);

  req.max_body = 8 * 1024 * 1024;
  uint64_t seen = 0;
  req.on_data = [&](std::string_view chunk) {
    seen += chunk.size();
    return true;
  };
  const auto res = expect_response(wm::net::perform(req));
  EXPECT_EQ(seen, 64u * 64 * 1024);
  EXPECT_TRUE(res.body.empty());
}

TEST(Http, EndsAStalledAnswerAtTheTimeLimit) {
  Loopback lb;
  std::atomic<bool> release{false};
  lb.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 200 && !release; ++i) std::this_thread::sleep_for(50ms);
    res.set_content("late", "text/plain");
  });
  lb.start();
  wm::net::Request req;
  req.url = lb.url("/slow");
  req.timeout = 300ms;
  EXPECT_EQ(expect_error(wm::net::perform(req)).kind, ErrorKind::Timeout);
  release = true;
}

TEST(Http, RefusesUnsafeRequestsWithoutSendingThem) {
  Loopback lb;
  std::atomic<int> hits{0};
  lb.server.Get("/x", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("x", "text/plain");
  });
  lb.start();
  struct Case {
    const char* what;
    wm::net::Request req;
  };
  std::vector<Case> cases;
  auto base = [&] {
    wm::net::Request r;
    r.url = lb.url("/x");
    return r;
  };
  cases.push_back({"CR LF in a header value", base()});
  cases.back().req.headers = {{"Referer", "https://a/\r\nX-Injected: 1"}};
  cases.push_back({"LF in a header name", base()});
  cases.back().req.headers = {{"X\nY", "1"}};
  cases.push_back({"CR in the User-Agent", base()});
  cases.back().req.user_agent = "a\rb";
  cases.push_back({"DEL in a header value", base()});
  cases.back().req.headers = {{"Authorization", "Bearer a\x7f"}};
  cases.push_back({"an escape byte in the User-Agent", base()});
  cases.back().req.user_agent = "a\x1b[2Jb";
  cases.push_back({"NUL in a header value", base()});
  cases.back().req.headers = {{"Authorization", std::string("Bearer a\0b", 10)}};
  cases.push_back({"plain http where https is required", base()});
  cases.back().req.allow_http = false;
  for (const auto& c : cases) {
    const auto err = expect_error(wm::net::perform(c.req));
    EXPECT_EQ(err.kind, ErrorKind::InvalidRequest) << c.what << ": " << err.message;
  }
  EXPECT_EQ(hits.load(), 0);
}

TEST(Http, NamesTheHeaderWhoseValueIsRefused) {
  wm::net::Request req;
  req.url = "http://127.0.0.1:9/";
  req.headers = {{"Authorization", "Bearer a\nb"}};
  EXPECT_EQ(expect_error(wm::net::perform(req)).message, "invalid value for header Authorization");
  req.headers = {{"Accept", "a\tb"}};  // a TAB is allowed: the request goes out (and fails to connect)
  EXPECT_EQ(expect_error(wm::net::perform(req)).kind, ErrorKind::Connect);
  req.headers.clear();
  req.user_agent = "OAuth a\r\nX: 1";
  EXPECT_EQ(expect_error(wm::net::perform(req)).message, "invalid value for header User-Agent");
  EXPECT_TRUE(wm::net::is_header_safe("OAuth tallowmark/1.0.0 (contact: x)\t"));
  EXPECT_FALSE(wm::net::is_header_safe("\x01"));
}

TEST(Http, AnswersAtTheStatusWhenTheBodyIsNotWanted) {
  Loopback lb;
  std::atomic<bool> stop{false};
  // A body that would take far longer than the time limit to arrive.
  lb.server.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_header("X-Seen", "yes");
    res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
      for (int i = 0; i < 400 && !stop; ++i) {
        if (!sink.write("x", 1)) return false;
        std::this_thread::sleep_for(50ms);
      }
      sink.done();
      return true;
    });
  });
  lb.server.Get(
      "/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("body", "text/plain"); });
  lb.start();
  wm::net::Request req;
  req.url = lb.url("/trickle");
  req.timeout = 2s;
  std::vector<long> asked;
  req.read_body = [&](long status) {
    asked.push_back(status);
    return status >= 200 && status <= 299;
  };
  auto res = expect_response(wm::net::perform(req));
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.header("x-seen"), "yes");
  EXPECT_TRUE(res.body.empty());
  req.url = lb.url("/ok");
  res = expect_response(wm::net::perform(req));
  EXPECT_EQ(res.body, "body");
  EXPECT_EQ(asked, (std::vector<long>{404, 200}));
  stop = true;
}

TEST(Http, ReportsTheBodyCapInMebibytes) {
  Loopback lb;
  lb.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(2 * 1024 * 1024 + 1, 'x'), "application/octet-stream");
  });
  lb.start();
  wm::net::Request req;
  req.url = lb.url("/big");
  req.max_body = 2 * 1024 * 1024;
  EXPECT_EQ(expect_error(wm::net::perform(req)).message, "the answer is larger than 2 MiB");
}

TEST(Http, ReportsAClosedPortAsAConnectionFailure) {
  // A port that had a listener a moment ago and has none now.
  std::string url;
  {
    Loopback lb;
    lb.start();
    url = lb.url("/");
  }
  wm::net::Request req;
  req.url = url;
  EXPECT_EQ(expect_error(wm::net::perform(req)).kind, ErrorKind::Connect);
}

TEST(Http, NamesStatusesWithTheirStandardPhrases) {
  const std::pair<long, const char*> cases[] = {
      {200, "200 OK"},
      {404, "404 Not Found"},
      {429, "429 Too Many Requests"},
      {503, "503 Service Unavailable"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(wm::net::status_text(status), text);
}

}  // namespace
