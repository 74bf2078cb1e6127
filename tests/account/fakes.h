// Loopback stand-ins for the account site and the game interface: each route is scripted by a
// handler the test sets, and every request is recorded (raw target, headers, body).
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account/access_cache.h"
#include "account/site.h"
#include "keyring/credential_store.h"

namespace wm::account::testing {

struct Seen {
  std::string method, target, path, body, authorization, user_agent, content_type;
};

class Fake {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  Fake() {
    server.set_keep_alive_max_count(1);
    auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.method, req.target, req.path, req.body, req.get_header_value("Authorization"),
                         req.get_header_value("User-Agent"), req.get_header_value("Content-Type")});
        auto it = routes_.find(req.method + " " + req.path);
        if (it != routes_.end())
          handler = it->second;
        else
          handler = fallback_;
      }
      if (handler)
        handler(req, res);
      else
        res.status = 404;
    };
    server.Get(".*", dispatch);
    server.Post(".*", dispatch);
  }
  ~Fake() { stop(); }

  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 10000 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    stopping = true;
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // "GET /api/auth/get-session"
  void on(const std::string& route, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[route] = std::move(handler);
  }
  void otherwise(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  size_t count(const std::string& path) {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& s : seen_) n += s.path == path;
    return n;
  }

  httplib::Server server;
  std::atomic<bool> stopping{false};

 private:
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Handler> routes_;
  Handler fallback_;
  std::vector<Seen> seen_;
};

// A handler answering status and a body of that content type.
inline Fake::Handler answer(int status, std::string body, std::string type = "application/json") {
  return [=](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, type.c_str());
  };
}

// Answers the status at once, then a body one byte every 50 ms for up to 20 s (or until the
// client goes away or the fake stops): longer than any limit a test sets.
inline Fake::Handler trickle(Fake& fake, int status) {
  return [&fake, status](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_chunked_content_provider("application/json", [&fake](size_t, httplib::DataSink& sink) {
      for (int i = 0; i < 400 && !fake.stopping; ++i) {
        if (!sink.write("x", 1)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      sink.done();
      return true;
    });
  };
}

// The built-in texts a test reads in error texts, and the test's own site, game and store.
struct TestAccount {
  keyring::MemoryCredentialStore store;
  PoeAccessCache cache;
  std::atomic<uint64_t> clock{1'767'000'000};
  Fake site, game;

  TestAccount() {
    site.start();
    game.start();
  }

  AccountEnv env() {
    AccountEnv e;
    e.store = &store;
    e.site_base = site.base();
    e.site_default = "https://tallowmark.example";
    e.site_host = "tallowmark.example";
    e.game_base = game.base();
    e.game_host = "api.game.example";
    e.timeout = std::chrono::seconds(10);
    e.access = &cache;
    e.now = [this] { return clock.load(); };
    return e;
  }

  std::optional<std::string> session() { return store.read("tallowmark-account", "site-session").value; }
  void sign_in(const std::string& token) { (void)store.write("tallowmark-account", "site-session", token); }
};

}  // namespace wm::account::testing
