// A loopback HTTPS server with the test authority's certificate, and the add-on network
// settings that point every host at it.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "addons/addon_net.h"

namespace wm::testing {

inline const std::string kCertificates = WICKMERE_TEST_DATA "/updater";

class HttpsFake {
 public:
  HttpsFake() : server((kCertificates + "/server.pem").c_str(), (kCertificates + "/server.key").c_str()) {}
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttpsFake() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }
  int port() const { return port_; }

  // Settings that send GitHub and the registry here.
  addons::AddonNet net() const {
    addons::AddonNet n = addons::addon_net_from_build();
    n.github_host = "127.0.0.1:" + std::to_string(port_);
    n.github_base = base();
    n.registry_url = url("/registry.v1.json");
    n.ca_file = kCertificates + "/ca.pem";
    n.http_base.clear();
    return n;
  }

  httplib::SSLServer server;

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace wm::testing
