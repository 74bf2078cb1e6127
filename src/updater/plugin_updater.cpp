/*
 * Answers a page's request for a newer release and, in a second call, downloads and installs it.
 * check asks the configured feeds in order and stores a higher version behind a resource id;
 * start_install needs that id, so an install has to follow a check. Both do their network work in
 * spawn_blocking jobs that reply later through a copy of the call's reply. They share handles_,
 * guarded by mutex_, and installing_, which lets one install run at a time.
 */
#include "updater/plugin_updater.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "net/http.h"
#include "shell/app_config.h"
#include "shell/context.h"
#include "shell/plugin_app.h"
#include "shell/plugin_ipc.h"
#include "updater/update_feed.h"
#include "updater/update_install.h"

namespace wm::shell {

namespace {

constexpr std::chrono::milliseconds kCheckTimeout{15000};
constexpr std::chrono::milliseconds kInstallTimeout{600000};
constexpr uint64_t kMaxFeed = 1u << 20;
constexpr uint64_t kMaxDownload = 512u << 20;
constexpr uint64_t kProgressStep = 256u << 10;  // one Progress message per this many bytes at most

struct UpdateHandle {
  Release release;
};

std::string args_error(const char* key, const char* op, const char* expected) {
  return std::string("invalid args `") + key + "` for command `" + op + "`: expected " + expected;
}

// The `timeout` argument in milliseconds, or the default when it is absent.
Result<std::chrono::milliseconds> timeout_of(const json& args, const char* op,
                                             std::chrono::milliseconds fallback) {
  using R = Result<std::chrono::milliseconds>;
  auto t = args.is_object() ? args.find("timeout") : args.end();
  if (!args.is_object() || t == args.end() || t->is_null()) return R::success(fallback);
  // The range, up to one day, is tested on the double because converting a value outside int64_t's
  // range is undefined. 1500.7 becomes 1500 and 0.5 is refused.
  if (!t->is_number() || t->get<double>() < 1 || t->get<double>() > 86400000.0)
    return R::failure(args_error("timeout", op, "a time in milliseconds"));
  return R::success(std::chrono::milliseconds(static_cast<int64_t>(t->get<double>())));
}

// Jobs refer to the plugin and the App without owning them, so both must outlive any job started
// here.
class UpdaterPlugin : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterOptions options) : options_(std::move(options)) {}
  std::string name() const override { return "updater"; }
  std::optional<std::string> start(App&) override { return std::nullopt; }

  bool handle(App& app, Call& call) override {
    const std::string op = split_op(call.name).op;
    if (op == "check") {
      auto timeout = timeout_of(call.args, "check", kCheckTimeout);
      if (!timeout.ok()) return call.reply(Answer::failure(timeout.error)), true;
      Settings s = settings(app);
      app.spawn_blocking(
          [this, &app, s, t = *timeout.value, reply = call.reply] { reply(check(app, s, t)); });
      return true;
    }
    if (op == "download_and_install") {
      start_install(app, call);
      return true;
    }
    if (op == "download" || op == "install") return handle_unavailable_op(call);
    return false;
  }

 private:
  struct Settings {
    std::vector<std::string> endpoints;
    std::string pubkey, current_version, ca_file;
    std::filesystem::path executable;
  };

  // A value set in options_ wins and the configuration fills only what is empty. ca_file and
  // executable are not looked up there.
  Settings settings(App& app) const {
    Settings s{options_.endpoints, options_.pubkey, options_.current_version, options_.ca_file,
               options_.executable};
    auto context = app.context();
    static const AppConfig built_in = make_app_config();
    const AppConfig& config = context && context->config ? *context->config : built_in;
    if (s.endpoints.empty()) s.endpoints = config.updater_endpoints();
    if (s.pubkey.empty()) s.pubkey = config.updater_pubkey();
    if (s.current_version.empty()) s.current_version = config.version_text();
#ifdef WICKMERE_TEST_FAULTS
    // Test builds only: the end-to-end tests keep the feed on a loopback server. A released
    // program takes no address or key from its environment.
    if (const char* e = std::getenv("WICKMERE_TEST_UPDATER_ENDPOINT"); e && *e) s.endpoints = {e};
    if (const char* c = std::getenv("WICKMERE_TEST_UPDATER_CA"); c && *c) s.ca_file = c;
    if (const char* k = std::getenv("WICKMERE_TEST_UPDATER_PUBKEY"); k && *k) s.pubkey = k;
#endif
    return s;
  }

  static std::string user_agent(const Settings& s) { return "Wickmere-updater/" + s.current_version; }

  // The first feed that answers properly decides, even when it offers nothing newer. A failed
  // request, a bad status or an unusable feed moves on to the next, and when all fail only the
  // last error is reported.
  Answer check(App& app, const Settings& s, std::chrono::milliseconds timeout) {
    auto current = parse_semantic_version(s.current_version);
    if (!current)
      return Answer::failure("this program's version " + s.current_version + " is not a semantic version");
    if (s.endpoints.empty()) return Answer::failure("no update feed is configured");
    std::string error;
    for (const std::string& endpoint : s.endpoints) {
      net::Request req;
      req.url = endpoint;
      req.headers = {{"Accept", "application/json"}};
      req.user_agent = user_agent(s);
      req.timeout = timeout;
      req.connect_timeout = std::min(timeout, std::chrono::milliseconds(10000));
      req.max_body = kMaxFeed;
      req.allow_http = false;
      req.ca_file = s.ca_file;
      net::Result result = net::perform(req);
      if (auto* e = std::get_if<net::Error>(&result)) {
        error = "the update feed could not be read: " + e->message;
        continue;
      }
      const auto& res = std::get<net::Response>(result);
      if (res.status == 204) return Answer::success(nullptr);
      if (!res.ok()) {
        error = "the update feed answered " + net::status_text(res.status);
        continue;
      }
      FeedParse feed = parse_feed(res.body, update_platform_key());
      if (!feed.release) {
        error = feed.error;
        continue;
      }
      // An equal or lower version also answers null: with 1.4.0 running, neither 1.4.0+2 nor
      // 1.4.0-rc.1 is offered, as build data does not count and a pre-release ranks below its
      // release.
      if (!(feed.release->version > *current)) return Answer::success(nullptr);
      auto handle = std::make_shared<UpdateHandle>(UpdateHandle{std::move(*feed.release)});
      // feed.release was moved from on the line above, so the answer must be read through the
      // handle.
      const Release& r = handle->release;
      json answer = json::object();
      const uint64_t rid = app.add_resource(handle);
      if (!rid) return Answer::failure("this shell cannot hold an update handle");
      {
        std::lock_guard lock(mutex_);
        handles_[rid] = handle;
      }
      answer["rid"] = rid;
      answer["currentVersion"] = s.current_version;
      answer["version"] = r.version_text;
      answer["date"] = r.pub_date ? json(*r.pub_date) : json(nullptr);
      answer["body"] = r.notes ? json(*r.notes) : json(nullptr);
      answer["rawJson"] = r.raw;
      return Answer::success(std::move(answer));
    }
    return Answer::failure(error);
  }

  void start_install(App& app, Call& call) {
    const json& args = call.args;
    auto rid = args.is_object() ? args.find("rid") : args.end();
    // An id of 2^63 or more turns negative in int64_t and is refused with the negative ones.
    if (!args.is_object() || rid == args.end() || !rid->is_number_integer() || rid->get<int64_t>() < 0)
      return call.reply(Answer::failure(args_error("rid", "download_and_install", "a resource id")));
    auto channel = args.find("onEvent");
    if (channel == args.end() || !channel->is_object() || !channel->contains("__channel__") ||
        !(*channel)["__channel__"].is_number_integer() || (*channel)["__channel__"].get<int64_t>() < 0)
      return call.reply(Answer::failure(args_error("onEvent", "download_and_install", "a channel")));
    auto timeout = timeout_of(args, "download_and_install", kInstallTimeout);
    if (!timeout.ok()) return call.reply(Answer::failure(timeout.error));

    const uint64_t id = rid->get<uint64_t>();
    std::shared_ptr<UpdateHandle> handle;
    {
      std::lock_guard lock(mutex_);
      auto it = handles_.find(id);
      // From here on this shared_ptr keeps the release alive, even when the page closes the
      // resource during the download.
      if (it != handles_.end()) handle = it->second.lock();
    }
    // Held by the page's resource table: a released handle can no longer be installed.
    if (!handle || app.get_resource(id) != handle)
      return call.reply(Answer::failure("update handle " + std::to_string(id) + " is not open"));
    // Taken last, so that no refusal above has to give it back. exchange returns the earlier
    // value, so of two requests at once just one sees false and goes on.
    if (installing_.exchange(true))
      return call.reply(Answer::failure("an update is being installed already"));

    Settings s = settings(app);
    // The job may run after handle has returned, so it uses copies of the label, the channel
    // number and the reply instead of the Call.
    auto send = [&app, label = call.window_label, ch = (*channel)["__channel__"].get<uint64_t>()](json m) {
      app.send_channel(label, ch, m);
    };
    App* app_ptr = &app;
    app.spawn_blocking([this, app_ptr, s, handle, send, t = *timeout.value, reply = call.reply] {
      Answer a = install(s, handle->release, send, t);
      if (a.ok && install_hands_over()) {
        // The installer runs and waits for this program to end; the page gets no answer, as
        // the program goes away during this step.
        app_ptr->exit(0);
        // installing_ stays set here, so no second install can begin while the program is ending.
        return;
      }
      // Cleared before the reply, so a page that tries again as soon as it gets the answer is not
      // turned away.
      installing_ = false;
      reply(std::move(a));
    });
  }

  Answer install(const Settings& s, const Release& release, const std::function<void(json)>& send,
                 std::chrono::milliseconds timeout) {
    const std::filesystem::path target = s.executable.empty() ? running_executable() : s.executable;
    // Asked before the download, so a folder that takes no new files is reported without fetching
    // up to 512 MiB first.
    if (auto e = check_installable(target)) return Answer::failure(*e);
    PrivateFile file;
    if (!file.ok()) return Answer::failure(file.error());

    bool started = false, write_failed = false;
    uint64_t reported = 0;
    std::optional<uint64_t> length;
    // Sent on the first progress call, or after the transfer when there was none, so Started comes
    // before Progress and Finished.
    auto start_once = [&] {
      if (started) return;
      started = true;
      send({{"event", "Started"}, {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
    };
    // Sends the bytes added since the last message, so the chunks sum up to the total: reported
    // 262144 and received 300000 give a chunkLength of 37856.
    auto progress = [&](uint64_t received) {
      if (received > reported)
        send({{"event", "Progress"}, {"data", {{"chunkLength", received - reported}}}});
      reported = received;
    };

    net::Request req;
    req.url = release.url;
    req.headers = {{"Accept", "application/octet-stream"}};
    req.user_agent = user_agent(s);
    req.timeout = timeout;
    req.connect_timeout = std::min(timeout, std::chrono::milliseconds(10000));
    req.max_body = kMaxDownload;
    req.allow_http = false;
    req.ca_file = s.ca_file;
    req.on_data = [&](std::string_view chunk) {
      if (!file.append(chunk)) write_failed = true;
      return !write_failed;
    };
    uint64_t received = 0;
    req.on_progress = [&](uint64_t got, std::optional<uint64_t> total) {
      length = total;
      start_once();
      received = got;
      // Small steps are held back: calls at 100000, 200000 and 300000 bytes send one message of
      // 300000. The last step goes out at once when the total is known.
      if (got - reported >= kProgressStep || (total && got == *total)) progress(got);
    };
    net::Result result = net::perform(req);
    // Looked at before the result, so a failed write is reported as a storage error, whatever
    // net::perform made of the refused chunk.
    if (write_failed) return Answer::failure("the update could not be stored while downloading");
    if (auto* e = std::get_if<net::Error>(&result))
      return Answer::failure("the update could not be downloaded: " + e->message);
    const auto& res = std::get<net::Response>(result);
    if (!res.ok()) return Answer::failure("the update download answered " + net::status_text(res.status));
    start_once();
    // Sends what the step size held back, which happens when the total was not known.
    progress(received);
    // Tells the page that the download ended, not that the update is installed: the signature
    // check can still fail after this.
    send({{"event", "Finished"}});

    // What is checked is what gets installed: the bytes read back once, from our own file.
    auto bytes = file.read_all();
    if (!bytes) return Answer::failure("the downloaded update could not be read back");
    if (auto e = install_checked(release, *bytes, s.pubkey, target)) return Answer::failure(*e);
    return Answer::success(nullptr);
  }

  UpdaterOptions options_;
  std::mutex mutex_;
  // Weak, so that this map alone never keeps a release alive once its resource is closed.
  std::map<uint64_t, std::weak_ptr<UpdateHandle>> handles_;
  std::atomic<bool> installing_{false};
};

}  // namespace

std::unique_ptr<Plugin> make_updater_plugin_with(UpdaterOptions options) {
  return std::make_unique<UpdaterPlugin>(std::move(options));
}

std::unique_ptr<Plugin> make_updater_plugin() { return make_updater_plugin_with({}); }

}  // namespace wm::shell
