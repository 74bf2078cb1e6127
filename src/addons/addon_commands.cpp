#include "addons/addon_commands.h"

#include "addons/addon_list.h"
#include "addons/bridge.h"
#include "addons/install.h"
#include "addons/manifest.h"
#include "addons/panel.h"
#include "addons/registry.h"
#include "core/paths.h"

namespace wm {

namespace {

using namespace addons;

Answer null_or(const std::optional<std::string>& error) {
  return error ? Answer::failure(*error) : Answer::success();
}

template <class T>
Answer json_or(const shell::Result<T>& r) {
  if (!r.ok()) return Answer::failure(r.error);
  return Answer::success(json::parse(to_json(*r.value).dump()));
}

Answer list_command(CommandContext& ctx) {
  json out = json::array();
  for (const auto& r : read_addons(ctx.app)) out.push_back(json::parse(to_json(r).dump()));
  return Answer::success(std::move(out));
}

Answer set_enabled_command(CommandContext& ctx) {
  const std::string id = ctx.args.text("id");
  const bool enabled = ctx.args.boolean("enabled");
  return null_or(set_enabled(ctx.app, id, enabled));
}

Answer set_pinned_command(CommandContext& ctx) {
  const std::string id = ctx.args.text("id");
  const bool pinned = ctx.args.boolean("pinned");
  return null_or(set_pinned(ctx.app, id, pinned));
}

Answer uninstall_command(CommandContext& ctx) { return null_or(uninstall(ctx.app, ctx.args.text("id"))); }

Answer install_from_manifest_command(CommandContext& ctx) {
  const std::string path = ctx.args.text("path");
  const std::string source = ctx.args.opt_text("source").value_or("manual");
  return json_or(install_record_from_manifest(ctx.app, path_from_utf8(path), source, std::nullopt));
}

Answer install_from_registry_command(CommandContext& ctx) {
  const std::string id = ctx.args.text("id");
  return json_or(install_from_registry(ctx.app, addon_net(), id));
}

Answer load_registry_command(CommandContext& ctx) {
  auto list = resolve_registry_addons(addon_net(), ctx.args.opt_text("path"));
  if (!list.ok()) return Answer::failure(list.error);
  json out = json::array();
  for (const auto& a : *list.value) out.push_back(json::parse(to_json(a).dump()));
  return Answer::success(std::move(out));
}

Answer read_panel_command(CommandContext& ctx) {
  auto panel = addons_read_panel(ctx.app, ctx.args.text("id"));
  if (!panel.ok()) return Answer::failure(panel.error);
  nlohmann::ordered_json o = {{"code", panel.value->code}, {"title", panel.value->title}};
  return Answer::success(json::parse(o.dump()));
}

Answer fetch_text_command(CommandContext& ctx) {
  return addons_fetch_text(addon_net(), ctx.args.text("url"));
}

Answer request_command(CommandContext& ctx) {
  const std::string url = ctx.args.text("url");
  const auto method = ctx.args.opt_text("method");
  const auto headers = ctx.args.opt_text_map("headers");
  const auto body = ctx.args.opt_text("body");
  return addons_request(addon_net(), url, method, headers, body);
}

Answer fetch_cached_command(CommandContext& ctx) {
  const std::string url = ctx.args.text("url");
  const auto max_age = ctx.args.opt_u64("maxAgeSecs");
  return addons_fetch_cached(ctx.app, addon_net(), url, max_age);
}

Answer fetch_image_command(CommandContext& ctx) {
  return addons_fetch_image(ctx.app, addon_net(), ctx.args.text("url"));
}

}  // namespace

void register_addon_commands(CommandTable& table) {
  table.add("addons_list", Runs::MainThread, list_command);
  table.add("addons_set_enabled", Runs::MainThread, set_enabled_command);
  table.add("addons_set_pinned", Runs::MainThread, set_pinned_command);
  table.add("addons_uninstall", Runs::MainThread, uninstall_command);
  table.add("addons_install_from_manifest", Runs::MainThread, install_from_manifest_command);
  // Downloads and unpacking block: the blocking pool.
  table.add("addons_install_from_registry", Runs::TaskAndPool, install_from_registry_command);
  table.add("addons_load_registry", Runs::TaskAndPool, load_registry_command);
  table.add("addons_read_panel", Runs::MainThread, read_panel_command);
  table.add("addons_fetch_text", Runs::TaskAndPool, fetch_text_command);
  table.add("addons_request", Runs::TaskAndPool, request_command);
  table.add("addons_fetch_cached", Runs::TaskAndPool, fetch_cached_command);
  table.add("addons_fetch_image", Runs::TaskAndPool, fetch_image_command);
}

}  // namespace wm
