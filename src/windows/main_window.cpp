#include "windows/main_window.h"

#include "overlay/overlay_services.h"
#include "store/settings_store.h"
#include "windows/window_bounds.h"

namespace wm {

shell::WindowOptions main_window_options() {
  shell::WindowOptions o;
  o.label = kMainWindowLabel;
  o.url = "/";
  o.title = "Wickmere";
  o.width = 640;
  o.height = 860;
  o.min_width = 328;
  o.min_height = 420;
  o.center = true;
  o.decorations = false;
  o.shadow = false;
  o.transparent = true;
  o.always_on_top = true;
  o.skip_taskbar = false;
  o.resizable = true;
  o.visible = true;
  o.focus = true;
  return o;
}

void restore_saved_bounds(shell::App& app, shell::Window& window,
                          const std::optional<std::string>& saved_bounds) {
  if (!saved_bounds) return;
  const auto bounds = parse_window_bounds(*saved_bounds);
  if (!bounds) return;
  std::optional<std::vector<shell::Monitor>> monitors;
  if (auto listed = app.available_monitors(); listed.ok()) monitors = std::move(*listed.value);
  // Each step is best effort: a failed move still leaves the remaining steps worth doing.
  for (const auto& step : restore_steps(*bounds, monitors)) {
    if (step.kind == BoundsStep::SetSize)
      (void)window.set_size(step.size);
    else
      (void)window.set_position(step.position);
  }
}

void fit_window_to_work_area(shell::Window& window) {
  const auto monitor = window.current_monitor();
  if (!monitor.ok()) return;
  const auto position = window.outer_position();
  if (!position.ok()) return;
  const auto size = window.outer_size();
  if (!size.ok()) return;
  const auto fit = fit_into_work_area(*position.value, *size.value, monitor.value->work_area);
  if (!fit) return;
  (void)window.set_size(fit->size);
  (void)window.set_position(fit->position);
}

std::optional<std::string> main_window_setup_with(shell::App& app,
                                                  const std::optional<std::string>& saved_bounds) {
  auto created = app.create_window(main_window_options());
  if (!created.ok()) return created.error;
  auto window = *created.value;
  if (window) {
    restore_saved_bounds(app, *window, saved_bounds);
    fit_window_to_work_area(*window);
  }
  shell::App* handle = &app;
  start_keyboard_hook([handle] {
    // Runs inside the keyboard observer's handling of a key: queue the event and return.
    try {
      handle->emit("overlay-trigger", nullptr);
    } catch (...) {
    }
  });
  return std::nullopt;
}

std::optional<std::string> main_window_setup(shell::App& app) {
  return main_window_setup_with(app, read_setting(app, kWindowBoundsKey));
}

void on_window_event(shell::App& app, shell::Window& window, const shell::WindowEvent& event) {
  if (event.kind == shell::WindowEventKind::CloseRequested && window.label() == kMainWindowLabel) app.exit(0);
}

}  // namespace wm
