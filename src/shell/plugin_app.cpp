/*
 * Answers the app, resources, process and opener operations that pages call. A handler that does
 * not know the operation returns false without replying, so the call stays open for its caller;
 * otherwise it replies and returns true, bad arguments included. The opener consults the
 * permission table in the application context before it launches anything. ResourceTable keeps
 * shared objects under numeric ids until they are closed.
 */
#include "shell/plugin_app.h"

#include "shell/context.h"
#include "shell/link_interception.h"
#include "shell/permissions.h"
#include "shell/plugin_ipc.h"

namespace wm::shell {

// Ids count upwards and close() does not hand them back, so an old id does not come to name a
// newer resource.
uint64_t ResourceTable::add(std::shared_ptr<void> resource) {
  std::lock_guard lock(mutex_);
  const uint64_t rid = next_++;
  items_[rid] = std::move(resource);
  return rid;
}

// The returned pointer shares ownership: a resource closed meanwhile lives on until the caller
// lets go. An unknown id gives null.
std::shared_ptr<void> ResourceTable::get(uint64_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(rid);
  return it == items_.end() ? nullptr : it->second;
}

// Drops only the table's reference. If it was the last one, the resource is destroyed while mutex_
// is held. A second close of the same id returns false.
bool ResourceTable::close(uint64_t rid) {
  std::lock_guard lock(mutex_);
  return items_.erase(rid) > 0;
}

// Compares the operation without its area, so the caller must already have chosen this handler by
// area.
bool handle_app_op(const AppConfig& config, Call& call) {
  const OpName parts = split_op(call.name);
  const std::string& op = parts.op;
  if (op == "name")
    call.reply(Answer::success(config.product_name));
  else if (op == "version")
    call.reply(Answer::success(config.version_text()));
  else if (op == "identifier")
    call.reply(Answer::success(config.identifier));
  else if (op == "shell_version")
    call.reply(Answer::success(config.shell_version));
  else if (op == "supports_multiple_windows")
    call.reply(Answer::success(true));
  else if (op == "bundle_type")
    call.reply(Answer::success(nullptr));  // not installed from a bundle
  else if (op == "register_listener" || op == "remove_listener")
    call.reply(Answer::failure(unavailable_text(call.name)));
  else
    return false;
  return true;
}

bool handle_resources_op(ResourceTable& resources, Call& call) {
  if (split_op(call.name).op != "close") return false;
  auto rid = call.args.is_object() ? call.args.find("rid") : call.args.end();
  // Negative numbers, fractions and texts are turned away here, before get<uint64_t>() could
  // convert them.
  if (!call.args.is_object() || rid == call.args.end() || !rid->is_number_unsigned()) {
    call.reply(Answer::failure("invalid args `rid` for command `close`: expected a resource id"));
  } else if (!resources.close(rid->get<uint64_t>())) {
    call.reply(Answer::failure("resource id " + std::to_string(rid->get<uint64_t>()) + " is not open"));
  } else {
    call.reply(Answer::success());
  }
  return true;
}

std::string unavailable_text(const std::string& command) {
  return command + " is not available in this version of Wickmere";
}

// Returns true because a failure answer still settles the call.
bool handle_unavailable_op(Call& call) {
  call.reply(Answer::failure(unavailable_text(call.name)));
  return true;
}

namespace {

// Replies before asking the application to exit or restart, so the caller has its answer before
// shutdown begins.
class ProcessPlugin : public Plugin {
 public:
  std::string name() const override { return "process"; }
  std::optional<std::string> start(App&) override { return std::nullopt; }
  bool handle(App& app, Call& call) override {
    const OpName parts = split_op(call.name);
    const std::string& op = parts.op;
    if (op == "exit") {
      int code = 0;
      // A missing or null `code`, or arguments that are no object, leave the exit code at 0.
      if (auto c = call.args.is_object() ? call.args.find("code") : call.args.end();
          call.args.is_object() && c != call.args.end() && !c->is_null()) {
        // The range is tested before narrowing to int: 2147483648 is refused rather than wrapped.
        if (!c->is_number_integer() || c->get<int64_t>() < INT32_MIN || c->get<int64_t>() > INT32_MAX) {
          call.reply(Answer::failure("invalid args `code` for command `exit`: expected a 32-bit integer"));
          return true;
        }
        code = static_cast<int>(c->get<int64_t>());
      }
      call.reply(Answer::success());
      app.exit(code);
      return true;
    }
    if (op == "restart") {
      call.reply(Answer::success());
      app.restart();
      return true;
    }
    return false;
  }
};

// Opens a URL only after the permission check, and only with the launcher given at construction.
class OpenerPlugin : public Plugin {
 public:
  OpenerPlugin(bool intercept, UrlLauncher launch) : intercept_(intercept), launch_(std::move(launch)) {}
  std::string name() const override { return "opener"; }
  std::optional<std::string> start(App& app) override {
    if (intercept_) app.add_page_script(std::string(link_interception_script()));
    return std::nullopt;
  }
  bool handle(App& app, Call& call) override {
    const OpName parts = split_op(call.name);
    const std::string& op = parts.op;
    if (op == "reveal_item_in_dir") return handle_unavailable_op(call);
    if (op != "open_url") return false;
    const json& args = call.args;
    auto url = args.is_object() ? args.find("url") : args.end();
    if (!args.is_object() || url == args.end() || !url->is_string()) {
      call.reply(Answer::failure("invalid args `url` for command `open_url`: expected a text"));
      return true;
    }
    std::string with;
    // A `with` that is not a text is ignored, as if it were absent.
    if (auto w = args.find("with"); w != args.end() && w->is_string()) with = w->get<std::string>();
    auto context = app.context();
    // Without a context or a table there is nothing to permit the URL, so it is refused.
    const PermissionTable* permissions = context ? context->permissions.get() : nullptr;
    const std::string& u = url->get_ref<const std::string&>();
    if (auto refused = permissions ? permissions->check_open_url(u, with)
                                   : std::optional<std::string>("Not allowed to open url " + u)) {
      call.reply(Answer::failure(*refused));
      return true;
    }
    // Reached when the URL itself is permitted, since check_open_url() does not judge the program.
    if (!with.empty()) {
      // Only the system's default handler is offered here.
      call.reply(Answer::failure("Not allowed to open url " + u + " with " + with));
      return true;
    }
    // An empty launcher becomes a failure answer instead of being called.
    Status s = launch_ ? launch_(u) : error_status("no URL handler");
    call.reply(s.ok() ? Answer::success() : Answer::failure(s.error));
    return true;
  }

 private:
  bool intercept_;
  UrlLauncher launch_;
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin() { return std::make_unique<ProcessPlugin>(); }
// `launch` may be empty; permitted URLs then fail with "no URL handler".
std::unique_ptr<Plugin> make_opener_plugin_with(bool intercept_links, UrlLauncher launch) {
  return std::make_unique<OpenerPlugin>(intercept_links, std::move(launch));
}

}  // namespace wm::shell
