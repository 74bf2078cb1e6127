/*
 * Lets pages register, unregister and query global hot keys, and sends each press and release to
 * the channel given at registration. Requests arrive in handle, are parsed into accelerators, and
 * change by_text_ under mutex_ while the back end takes or releases the keys. Each change is then
 * published as a second map, looked up by id under its own lock. The back end's thread calls
 * deliver, which reads only that map to find the window and channel.
 */
#include "hotkeys/plugin_global_shortcut.h"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "shell/plugin_ipc.h"

namespace wm::shell {

namespace {

// Stored under the accelerator's canonical text; the id is the one the back end knows the grab by.
struct Registration {
  uint64_t id = 0;
  std::string label;  // the window whose page holds the channel
  uint64_t channel = 0;
};

std::string args_error(const char* key, const char* op, const char* expected) {
  return std::string("invalid args `") + key + "` for command `" + op + "`: expected " + expected;
}

// The accelerator texts of args[key], each parsed; an error text for anything else.
Result<std::vector<Accelerator>> accelerators_of(const json& args, const char* key, const char* op) {
  using R = Result<std::vector<Accelerator>>;
  auto it = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || it == args.end() || !it->is_array())
    return R::failure(args_error(key, op, "an array of texts"));
  std::vector<Accelerator> out;
  // The first bad entry fails the whole list, so the callers change nothing on a bad argument. An
  // empty array is valid and gives an empty list.
  for (const auto& s : *it) {
    if (!s.is_string()) return R::failure(args_error(key, op, "an array of texts"));
    AcceleratorParse p = parse_accelerator(s.get_ref<const std::string&>());
    if (!p.accelerator) return R::failure(p.error);
    out.push_back(*p.accelerator);
  }
  return R::success(std::move(out));
}

class GlobalShortcutPlugin : public Plugin {
 public:
  explicit GlobalShortcutPlugin(HotkeyBackendFactory factory) : factory_(std::move(factory)) {}
  std::string name() const override { return "global-shortcut"; }
  std::optional<std::string> start(App& app) override {
    app_ = &app;
    return std::nullopt;
  }

  bool handle(App& app, Call& call) override {
    app_ = &app;
    const std::string op = split_op(call.name).op;
    if (op == "register")
      call.reply(do_register(call));
    else if (op == "unregister")
      call.reply(do_unregister(call));
    else if (op == "is_registered")
      call.reply(do_is_registered(call));
    else
      return false;
    return true;
  }

 private:
  Answer do_register(const Call& call) {
    auto list = accelerators_of(call.args, "shortcuts", "register");
    if (!list.ok()) return Answer::failure(list.error);
    auto handler = call.args.find("handler");
    // Each test guards the next one. Negative numbers are refused before the unsigned read below,
    // where -1 would become a huge channel number.
    if (handler == call.args.end() || !handler->is_object() || !handler->contains("__channel__") ||
        !(*handler)["__channel__"].is_number_integer() || (*handler)["__channel__"].get<int64_t>() < 0)
      return Answer::failure(args_error("handler", "register", "a channel"));
    const uint64_t channel = (*handler)["__channel__"].get<uint64_t>();

    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first and publishes while mutex_ is still held.
    // It runs on every way out, including after an undo.
    Publish publish_on_return{this};
    // The back end is opened by the first registration, not at start. If that fails, the pointer
    // stays empty and the next registration tries again.
    if (!backend_) {
      auto made = factory_([this](uint64_t id, HotkeyBackend::KeyState s) { deliver(id, s); });
      if (!made.ok()) return Answer::failure(made.error);
      backend_ = *made.value;
    }
    std::vector<std::string> done;
    // Makes the call all or nothing by giving back only what this call took. With Alt+A, Alt+B,
    // Alt+A the third entry finds the first one registered, and both grabs are released.
    auto undo = [&] {
      for (const auto& t : done) {
        backend_->release(by_text_[t].id);
        by_text_.erase(t);
      }
    };
    for (const Accelerator& a : *list.value) {
      const std::string text = to_text(a);
      if (by_text_.count(text)) {
        undo();
        return Answer::failure(already_registered_text(text));
      }
      // Numbers are not reused, and a refused grab uses one up too. A late event for a released
      // key therefore cannot reach a newer registration.
      const uint64_t id = next_id_++;
      if (Status s = backend_->grab(id, a); !s.ok()) {
        undo();
        return Answer::failure(s.error);
      }
      by_text_[text] = {id, call.window_label, channel};
      done.push_back(text);
    }
    return Answer::success();
  }

  Answer do_unregister(const Call& call) {
    auto list = accelerators_of(call.args, "shortcuts", "unregister");
    if (!list.ok()) return Answer::failure(list.error);
    std::lock_guard lock(mutex_);
    Publish publish_on_return{this};
    for (const Accelerator& a : *list.value) {
      auto it = by_text_.find(to_text(a));
      if (it == by_text_.end()) continue;  // nothing to give back
      // An entry exists only after a successful grab, so the back end is present here.
      backend_->release(it->second.id);
      by_text_.erase(it);
    }
    return Answer::success();
  }

  Answer do_is_registered(const Call& call) {
    auto it = call.args.is_object() ? call.args.find("shortcut") : call.args.end();
    if (!call.args.is_object() || it == call.args.end() || !it->is_string())
      return Answer::failure(args_error("shortcut", "is_registered", "a text"));
    AcceleratorParse p = parse_accelerator(it->get_ref<const std::string&>());
    if (!p.accelerator) return Answer::failure(p.error);
    // Shares the lock with registering, so the answer waits for a running call and does not show a
    // half-finished list.
    std::lock_guard lock(mutex_);
    return Answer::success(by_text_.count(to_text(*p.accelerator)) > 0);
  }

  // From the back end's thread.
  void deliver(uint64_t id, HotkeyBackend::KeyState state) {
    std::string label, text;
    uint64_t channel = 0;
    {
      std::lock_guard lock(deliver_mutex_);
      auto it = delivery_.find(id);
      // A key that has been released, or is not yet published, has no entry, and its event is
      // dropped.
      if (it == delivery_.end()) return;
      std::tie(label, channel, text) = it->second;
    }
    // Built and sent from the copies after the lock is gone, so a slow send does not hold up
    // publish.
    json message = json::object();
    message["shortcut"] = text;
    message["id"] = id;
    message["state"] = state == HotkeyBackend::KeyState::Pressed ? "Pressed" : "Released";
    if (app_) app_->send_channel(label, channel, message);
  }

  // by_text_ changes under mutex_; the back end's thread reads a copy kept under its own lock,
  // so a press never waits for a grab that is talking to the X server.
  struct Publish {
    GlobalShortcutPlugin* plugin;
    ~Publish() { plugin->publish(); }
  };
  // The caller must hold mutex_. The new map is complete before the second lock is taken, which
  // keeps that lock down to a single move. Locks are taken in the order mutex_, then
  // deliver_mutex_; deliver takes only the latter here.
  void publish() {
    std::map<uint64_t, std::tuple<std::string, uint64_t, std::string>> copy;
    for (const auto& [text, r] : by_text_) copy[r.id] = {r.label, r.channel, text};
    std::lock_guard lock(deliver_mutex_);
    delivery_ = std::move(copy);
  }

  HotkeyBackendFactory factory_;
  App* app_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, Registration> by_text_;
  uint64_t next_id_ = 1;
  std::mutex deliver_mutex_;
  std::map<uint64_t, std::tuple<std::string, uint64_t, std::string>> delivery_;
  // Last, so that it goes first: its thread may call deliver() until it is gone.
  std::shared_ptr<HotkeyBackend> backend_;
};

}  // namespace

// Only stores the factory; no keys are touched until a page registers one.
std::unique_ptr<Plugin> make_global_shortcut_plugin_with(HotkeyBackendFactory factory) {
  return std::make_unique<GlobalShortcutPlugin>(std::move(factory));
}

}  // namespace wm::shell
