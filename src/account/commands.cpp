/*
 * Registers the account and game commands by name. Every one runs as TaskAndPool and is a thin
 * wrapper that calls the function of the same name with account_env() and the arguments it needs
 * from ctx.args; the work and its errors come from there.
 */
#include "account/commands.h"

#include "account/game_api.h"
#include "account/link.h"
#include "account/status.h"

namespace wm {

void register_account_commands(CommandTable& table) {
  using namespace account;
  // Each waits on the keyring and the network: the pool for blocking work.
  table.add("account_begin_link", Runs::TaskAndPool,
            [](CommandContext&) { return account_begin_link(account_env()); });
  // One call makes one poll; a pending answer goes back to the caller, who decides when to ask
  // again.
  table.add("account_poll_link", Runs::TaskAndPool, [](CommandContext& ctx) {
    return account_poll_link(account_env(), ctx.args.text("deviceCode"));
  });
  table.add("account_status", Runs::TaskAndPool,
            [](CommandContext&) { return account_status(account_env()); });
  table.add("account_unlink", Runs::TaskAndPool,
            [](CommandContext&) { return account_unlink(account_env()); });
  table.add("account_poe_token", Runs::TaskAndPool,
            [](CommandContext&) { return account_poe_token(account_env()); });
  table.add("addons_poe_leagues", Runs::TaskAndPool,
            [](CommandContext&) { return addons_poe_leagues(account_env()); });
  table.add("addons_poe_stash_list", Runs::TaskAndPool, [](CommandContext& ctx) {
    return addons_poe_stash_list(account_env(), ctx.args.text("league"));
  });
  table.add("addons_poe_stash_tab", Runs::TaskAndPool, [](CommandContext& ctx) {
    // Read in statements of their own, so the order is fixed; inside one argument list it would be
    // unspecified.
    const std::string league = ctx.args.text("league");
    const std::string stash_id = ctx.args.text("stashId");
    const std::optional<std::string> parent_id = ctx.args.opt_text("parentId");
    return addons_poe_stash_tab(account_env(), league, stash_id, parent_id);
  });
}

}  // namespace wm
