// A page of the real shell finds an update on a loopback HTTPS feed, installs it with progress
// on its channel, and releases the handle.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "shell_harness.h"
#include "updater/plugin_updater.h"
#include "updater/signer.h"

namespace wm::shell::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(ShellTest, APageChecksInstallsAndReleasesAnUpdate) {
  const std::string data = WICKMERE_TEST_DATA "/updater";
  httplib::SSLServer server((data + "/server.pem").c_str(), (data + "/server.key").c_str());
  // A program of this platform as far as the install's check reads: this test's own header.
  std::string program(700000, 'n');
  std::ifstream self("/proc/self/exe", std::ios::binary);
  // Copies the 64 bytes that make up a 64-bit ELF header over the filler, leaving the total at
  // 700000 bytes. The signature is made over this finished text, so the program must not change
  // afterwards.
  self.read(program.data(), 64);
  wm::testing::TestKey key;
  // Binding comes before listening because the chosen port is part of the base address, which both
  // the feed's answer and the updater's options need.
  const int port = server.bind_to_any_port("127.0.0.1");
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  server.Get("/feed", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        json({{"version", "1.0.13"}, {"url", base + "/wickmere"}, {"signature", key.sign(program)}}).dump(),
        "application/json");
  });
  server.Get("/wickmere", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(program, "application/octet-stream");
  });
  std::thread serving([&] { server.listen_after_bind(); });
  // Waits for the server thread to accept requests, for at least 10000 steps of 1 ms before giving
  // up, so a server that fails to start cannot hang the test here.
  for (int i = 0; i < 10000 && !server.is_running(); ++i) std::this_thread::sleep_for(1ms);

  const auto target = root_ / "bin" / "wickmere";
  std::filesystem::create_directories(target.parent_path());
  // The temporary stream closes at the end of this statement, so "old" is on disk before the run.
  // Finding the program there later proves the file was replaced.
  std::ofstream(target) << "old";
  UpdaterOptions o;
  o.endpoints = {base + "/feed"};
  o.pubkey = key.setting();
  o.ca_file = data + "/ca.pem";
  // Points the install at the file under the test's own directory, not at the running test
  // program.
  o.executable = target;
  plugins_.push_back(make_updater_plugin_with(o));

  assets_->html("/", test_page(R"(
    const events = [];
    window.__WICKMERE_BRIDGE__ = { deliver(m) { if (m.kind === 'channel' && m.id === 4) events.push(m.message); } };
    await call('plugin:event|ready', {});
    const offer = await call('plugin:updater|check', {timeout: 15000});
    const installed = await call('plugin:updater|download_and_install',
                                 {rid: offer.ok.rid, onEvent: {__channel__: 4}, timeout: 600000});
    // Channel messages are queued before the answer, so they are all here by now.
    const closed = await call('plugin:resources|close', {rid: offer.ok.rid});
    const again = await call('plugin:updater|download_and_install', {rid: offer.ok.rid, onEvent: {__channel__: 4}});
    await report({version: offer.ok.version, installed, closed, again: again.error,
                  first: events[0], last: events[events.length - 1],
                  progress: events.filter(e => e.event === 'Progress').reduce((n, e) => n + e.data.chunkLength, 0)});)"));
  on_report = exit_after(1, reports);
  const int code = run_shell(
      [](App& app) -> std::optional<std::string> {
        return app.create_window(options("main")).ok() ? std::nullopt : std::optional<std::string>("no main");
      },
      {}, 60000);
  server.stop();
  // Stopping the server lets the thread's listen call return, and joining waits for that. Both
  // come before the first ASSERT, since an early return with the thread still joinable would
  // terminate the process.
  serving.join();
  ASSERT_EQ(code, 0);
  const json r = reports.at(0).value;
  EXPECT_EQ(r["version"], "1.0.13") << r.dump();
  EXPECT_EQ(r["installed"], json({{"ok", nullptr}})) << r.dump();
  EXPECT_EQ(r["closed"], json({{"ok", nullptr}}));
  EXPECT_EQ(r["again"], "update handle 1 is not open");
  EXPECT_EQ(r["first"], json({{"event", "Started"}, {"data", {{"contentLength", 700000}}}}));
  EXPECT_EQ(r["last"], json({{"event", "Finished"}}));
  // The chunk lengths must add up to the announced 700000, so no part of the download goes
  // unreported or is counted twice.
  EXPECT_EQ(r["progress"], 700000);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), program);
}

}  // namespace
}  // namespace wm::shell::testing
