#include "store/store_commands.h"

#include "store/settings_store.h"

namespace wm {

namespace {
Answer null_or_error(const std::optional<std::string>& error) {
  return error ? Answer::failure(*error) : Answer::success();
}
}  // namespace

void register_store_commands(CommandTable& table) {
  table.add("store_get", Runs::MainThread, [](CommandContext& c) {
    const std::string key = c.args.text("key");
    auto value = settings_store(c.app).get(c.app, key);
    return value ? Answer::success(*value) : Answer::success();
  });
  table.add("store_set", Runs::MainThread, [](CommandContext& c) {
    const std::string key = c.args.text("key");
    const std::string value = c.args.text("value");
    return null_or_error(settings_store(c.app).set(c.app, key, value));
  });
  table.add("store_remove", Runs::MainThread, [](CommandContext& c) {
    const std::string key = c.args.text("key");
    return null_or_error(settings_store(c.app).remove(c.app, key));
  });
}

}  // namespace wm
