#include "price_check/commands.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "price_check/trade.h"

namespace wm {

namespace price_check {

Answer read_clipboard(shell::App& app, std::chrono::milliseconds limit) {
  struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<shell::Result<std::string>> result;
  };
  auto pending = std::make_shared<Pending>();
  // The clipboard belongs to the main loop; this thread only waits for its answer, so a
  // clipboard owner that never answers costs the caller the limit and nothing else.
  app.run_on_main([&app, pending] {
    app.read_clipboard_text([pending](shell::Result<std::string> r) {
      std::lock_guard lock(pending->mutex);
      pending->result = std::move(r);
      pending->done.notify_all();
    });
  });
  std::unique_lock lock(pending->mutex);
  if (!pending->done.wait_for(lock, limit, [&] { return pending->result.has_value(); }))
    return Answer::failure("Appunti vuoti o non testuali: the clipboard did not answer within " +
                           std::to_string(limit.count()) + " ms");
  if (!pending->result->ok())
    return Answer::failure("Appunti vuoti o non testuali: " + pending->result->error);
  return Answer::success(*pending->result->value);
}

}  // namespace price_check

namespace {

Answer search_command(CommandContext& ctx) {
  const std::string league = ctx.args.text("league");
  const std::string query = ctx.args.text("queryJson");
  return price_check::price_check_search(price_check::trade_env(), league, query);
}

Answer data_command(CommandContext& ctx) {
  return price_check::price_check_data(price_check::trade_env(), ctx.args.text("kind"));
}

Answer clipboard_command(CommandContext& ctx) {
  return price_check::read_clipboard(ctx.app, std::chrono::milliseconds(2000));
}

}  // namespace

void register_price_check_commands(CommandTable& table) {
  // Both trade commands block on the network (and the search on its pacing), so they run on
  // the pool for blocking work.
  table.add("price_check_search", Runs::TaskAndPool, search_command);
  table.add("price_check_data", Runs::TaskAndPool, data_command);
  table.add("price_check_clipboard", Runs::Task, clipboard_command);
}

}  // namespace wm
