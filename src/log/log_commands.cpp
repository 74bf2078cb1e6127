/*
 * Binds the client log functions to named host commands: each handler takes its arguments from the
 * context, calls into wm::log and turns the outcome into an Answer. The two reading commands pass
 * an error text on as a failure. The two finding commands have no failure of their own: a log that
 * is not found is a success carrying null.
 */
#include "log/log_commands.h"

#include "log/log_location.h"
#include "log/log_scan.h"
#include "log/log_tail.h"
#include "text/utf8.h"

namespace wm {
namespace {

Answer read_log_tail_command(CommandContext& ctx) {
  const std::string path = ctx.args.text("path");
  const uint64_t from = ctx.args.u64("fromByte");
  auto r = log::read_log_tail(path, from);
  if (auto* err = std::get_if<std::string>(&r)) return Answer::failure(*err);
  return Answer::success(log::to_json(std::get<log::LogTailResult>(r)));
}

Answer log_characters_command(CommandContext& ctx) {
  const std::string path = ctx.args.text("path");
  auto r = log::scan_log_characters(path);
  if (auto* err = std::get_if<std::string>(&r)) return Answer::failure(*err);
  return Answer::success(log::to_json(std::get<std::vector<log::LogCharacter>>(r)));
}

Answer running_game_log_file(CommandContext& ctx) {
  const std::string game = ctx.args.text("game");
  // Asks only the window source and does not take ONE_AT_A_TIME, so a long search running under
  // detect_log_file cannot hold up this main-thread command.
  if (auto hit = log::detect_log_from_game_window(log::system_log_location(), game))
    return Answer::success(text::utf8_lossy(*hit));
  return Answer::success(nullptr);
}

Answer detect_log_file_command(CommandContext& ctx) {
  const std::string game = ctx.args.text("game");
  // A path is answered as text: bytes that are not UTF-8 are replaced.
  if (auto hit = log::detect_log_file(log::system_log_location(), game))
    return Answer::success(text::utf8_lossy(*hit));
  return Answer::success(nullptr);
}

}  // namespace

void register_log_commands(CommandTable& table) {
  table.add("read_log_tail", Runs::Task, read_log_tail_command);
  table.add("log_characters", Runs::TaskAndPool, log_characters_command);
  table.add("detect_log_file", Runs::TaskAndPool, detect_log_file_command);
  table.add("running_game_log_file", Runs::MainThread, running_game_log_file);
}

}  // namespace wm
