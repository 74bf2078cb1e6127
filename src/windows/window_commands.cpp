#include "windows/window_commands.h"

#include <exception>
#include <future>
#include <memory>

#include "core/command_line.h"
#include "core/test_faults.h"
#include "overlay/overlay_state.h"
#include "shell/app_config.h"
#include "shell/single_instance.h"
#include "windows/main_window.h"
#include "windows/widget_window.h"

namespace wm {
namespace {

Answer create_widget_window_command(CommandContext& ctx) {
  WidgetWindowRequest request;
  request.label = ctx.args.text("label");
  request.widget = ctx.args.text("widget");
  request.x = ctx.args.opt_f64("x");
  request.y = ctx.args.opt_f64("y");

  auto overlay = ctx.app.states().get<OverlayState>();
  if (!overlay) overlay = std::make_shared<OverlayState>();

  // The game-window search may be slow; it stays on this worker, under the active-game lock.
  std::optional<WindowInfo> game_window;
  if (wants_game_window(request)) game_window = active_game_window(*overlay);

  auto done = std::make_shared<std::promise<Answer>>();
  auto answer = done->get_future();
  shell::App& app = ctx.app;
  app.run_on_main([&app, request, overlay, game_window, done] {
    try {
      done->set_value(create_widget_window(app, request, *overlay, game_window));
    } catch (const std::exception& e) {
      done->set_value(Answer::failure(e.what()));
    }
  });
  return answer.get();
}

}  // namespace

void show_main_window(shell::App& app) {
  if (auto window = app.get_window(kMainWindowLabel)) (void)window->show();
}

void on_second_launch(shell::App& app, const std::vector<std::string>& args, const std::string& cwd) {
  (void)args, (void)cwd;
  auto window = app.get_window(kMainWindowLabel);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

std::unique_ptr<shell::Plugin> make_single_instance_plugin() {
  shell::SingleInstanceOptions options;
  options.identifier = shell::make_app_config().identifier;
  options.on_second_launch = on_second_launch;
  const auto& line = command_line();
  if (!line.empty()) options.args = std::vector<std::string>(line.begin() + 1, line.end());
  return std::make_unique<shell::SingleInstance>(std::move(options));
}

void register_window_commands(CommandTable& table) {
  table.add("window_show_main", Runs::MainThread, [](CommandContext& ctx) {
    run_test_fault(ctx.app);
    show_main_window(ctx.app);
    return Answer::success();
  });
  table.add("create_widget_window", Runs::Task, create_widget_window_command);
}

}  // namespace wm
