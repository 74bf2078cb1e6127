// A loopback stand-in for the trade service: records every request and answers through
// handlers a test sets.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wm::price_check::testing {

// The strings are copies, so an entry outlives its request; a header the request lacks is stored
// as an empty string.
struct Seen {
  std::string method, path, query, body, referer, accept, user_agent, content_type;
};

class TradeFake {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  TradeFake() {
    server.set_keep_alive_max_count(1);
    auto record = [this](const httplib::Request& req, httplib::Response& res, const Handler& h) {
      {
        // Released before the handler runs, so a handler may call seen() without deadlocking.
        std::lock_guard lock(mutex_);
        std::string query;
        // Rebuilt from parsed parameters: escapes are already decoded and the order is the
        // container's.
        for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
        seen_.push_back({req.method, req.path, query, req.body, req.get_header_value("Referer"),
                         req.get_header_value("Accept"), req.get_header_value("User-Agent"),
                         req.get_header_value("Content-Type")});
      }
      if (h) h(req, res);
    };
    // Each route reads its handler member when a request arrives, so a test may assign it after
    // construction.
    server.Post(R"(/api/trade2/search/(.*))",
                [this, record](const auto& q, auto& r) { record(q, r, search); });
    server.Get(R"(/api/trade2/fetch/(.*))", [this, record](const auto& q, auto& r) { record(q, r, fetch); });
    server.Get(R"(/api/trade2/data/(.*))", [this, record](const auto& q, auto& r) { record(q, r, data); });
  }
  // Joins the listener before the members its thread uses are destroyed.
  ~TradeFake() { stop(); }

  // Binding comes first so that base() has the real port; the wait then lasts up to 10000 sleeps
  // of 1 ms.
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 10000 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopping the server lets the join return. A second call finds nothing joinable, so the
  // destructor may follow an explicit stop.
  void stop() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  Handler search, fetch, data;
  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

}  // namespace wm::price_check::testing
