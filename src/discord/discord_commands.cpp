#include "discord/discord_commands.h"

#include "discord/discord_ipc.h"

namespace wm {
namespace {

Answer discord_presence_set_command(CommandContext& ctx) {
  const std::string client_id = ctx.args.text("clientId");
  const std::optional<json> activity = ctx.args.opt_any("activity");
  auto outcome = discord::presence_client().send(client_id, activity);
  if (auto* err = std::get_if<std::string>(&outcome)) return Answer::failure(*err);
  return Answer::success(nullptr);
}

}  // namespace

void register_discord_commands(CommandTable& table) {
  // Waits on the desktop client's answer: the pool for blocking work.
  table.add("discord_presence_set", Runs::TaskAndPool, discord_presence_set_command);
}

}  // namespace wm
