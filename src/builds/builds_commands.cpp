/*
 * Ties command names to the builds functions: a handler reads its arguments, calls into wm::builds
 * and turns the result into an Answer. The calculation may block for long and so also uses the
 * pool, while the file commands run on the main thread. The two remote commands pass on what their
 * function returns.
 */
#include "builds/builds_commands.h"

#include "builds/build_files.h"
#include "builds/engine.h"
#include "builds/remote.h"
#include "core/folders.h"

namespace wm {

void register_builds_commands(CommandTable& table, BuildsWiring wiring) {
  // The engine may take its full limit twice: the pool for blocking work.
  table.add("pob_calc", Runs::TaskAndPool, [](CommandContext& ctx) {
    const std::string xml = ctx.args.text("xml");
    // When the argument is absent, the key is left out of the engine's request altogether.
    const auto group = ctx.args.opt_u32("mainSocketGroup");
    auto outcome = builds::process_engine().calc_blocking(xml, group);
    if (!outcome.value) return Answer::failure(std::move(outcome.error));
    return Answer::success(std::move(*outcome.value));
  });
  table.add("list_build_files", Runs::MainThread, [](CommandContext& ctx) {
    const std::string dir = ctx.args.text("dir");
    auto listed = builds::list_build_files(dir);
    if (auto* error = std::get_if<std::string>(&listed)) return Answer::failure(std::move(*error));
    // Starts as an array so that a folder without build files answers [], not null.
    json out = json::array();
    for (const auto& entry : std::get<std::vector<builds::BuildFileEntry>>(listed))
      out.push_back(builds::to_json(entry));
    return Answer::success(std::move(out));
  });
  table.add("read_text_file", Runs::MainThread, [](CommandContext& ctx) {
    const std::string path = ctx.args.text("path");
    auto read = builds::read_text_file(path);
    // Both alternatives are std::string, so they can only be picked by index: 1 is the error, 0
    // the text.
    if (!builds::read_ok(read)) return Answer::failure(std::move(std::get<1>(read)));
    return Answer::success(std::move(std::get<0>(read)));
  });
  table.add("detect_build_folder", Runs::MainThread, [wiring](CommandContext& ctx) {
    const std::string game = ctx.args.text("game");
    const auto libraries = wiring.steam_libraries ? wiring.steam_libraries() : std::vector<std::string>{};
    auto found = builds::detect_build_folder(folders::documents(), libraries, game);
    // No folder found is a success with null, not a failure.
    return found ? Answer::success(*found) : Answer::success(nullptr);
  });
  table.add("cw_builds_remote", Runs::Task,
            [](CommandContext&) { return builds::cw_builds_remote(builds::remote_env()); });
  table.add("fetch_pobb_code", Runs::Task, [](CommandContext& ctx) {
    const std::string id = ctx.args.text("buildId");
    return builds::fetch_pobb_code(builds::remote_env(), id);
  });
}

}  // namespace wm
