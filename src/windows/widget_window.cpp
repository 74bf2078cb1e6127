#include "windows/widget_window.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "overlay/capture_hiding.h"
#include "overlay/overlay_services.h"
#include "windows/window_bounds.h"

namespace wm {
namespace {

bool same_reading(const shell::Result<double>& a, const shell::Result<double>& b) {
  if (a.ok() != b.ok()) return false;
  return !a.ok() || *a.value == *b.value;
}

void place(shell::Window& window, shell::App& app, shell::Position target, LogicalSize logical) {
  const auto outer = window.outer_size();
  const shell::Size size = outer.ok() ? *outer.value : shell::Size{1, 1};
  const auto monitors = app.available_monitors();
  if (!monitors.ok()) return;
  if (!on_any_monitor(target.x, target.y, size.width, size.height, *monitors.value)) return;

  const auto before = window.scale_factor();
  (void)window.set_position(target);
  const auto after = window.scale_factor();
  if (!same_reading(before, after)) {
    // The move crossed onto a monitor of another scale: keep the kind's logical size there.
    const double scale = after.ok() ? *after.value : before.ok() ? *before.value : 1.0;
    (void)window.set_size({static_cast<uint32_t>(std::lround(logical.width * scale)),
                           static_cast<uint32_t>(std::lround(logical.height * scale))});
    (void)window.set_position(target);
  }
}

}  // namespace

LogicalSize widget_size(std::string_view kind) {
  if (kind == kCampaignHudKind) return {380, 190};
  return {320, 260};
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string widget_page(std::string_view kind) { return "widget?widget=" + percent_encode(kind); }

shell::WindowOptions widget_window_options(const WidgetWindowRequest& request) {
  const auto size = widget_size(request.widget);
  shell::WindowOptions o;
  o.label = request.label;
  o.url = widget_page(request.widget);
  o.title = "Wickmere";
  o.width = size.width;
  o.height = size.height;
  o.center = true;
  o.resizable = true;
  o.decorations = false;
  o.transparent = true;
  o.always_on_top = true;
  o.skip_taskbar = true;
  o.shadow = false;
  o.focus = false;
  o.visible = true;
  return o;
}

int32_t saved_coordinate(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (value <= lo) return std::numeric_limits<int32_t>::min();
  if (value >= hi) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::trunc(value));
}

bool wants_game_window(const WidgetWindowRequest& request) {
  return !(request.x && request.y) && request.widget == kCampaignHudKind;
}

std::optional<shell::Position> widget_target(const WidgetWindowRequest& request,
                                             const std::optional<WindowInfo>& game_window) {
  if (request.x && request.y)
    return shell::Position{saved_coordinate(*request.x), saved_coordinate(*request.y)};
  if (!wants_game_window(request) || !game_window) return std::nullopt;
  const auto& r = game_window->rect;
  const int64_t x = int64_t{r.x} + 16;
  const int64_t y = int64_t{r.y} + (2 * int64_t{r.height}) / 5;
  return shell::Position{clamp_to_i32(x), clamp_to_i32(y)};
}

std::optional<WindowInfo> active_game_window(const OverlayState& overlay) {
  std::lock_guard lock(overlay.active_game_mutex());
  return find_window_for_game(overlay.active_game_unlocked());
}

shell::Answer create_widget_window(shell::App& app, const WidgetWindowRequest& request,
                                   const OverlayState& overlay,
                                   const std::optional<WindowInfo>& game_window) {
  if (app.get_window(request.label)) return shell::Answer::success();

  auto created = app.create_window(widget_window_options(request));
  if (!created.ok()) return shell::Answer::failure(created.error);
  const auto window = *created.value;
  if (!window) return shell::Answer::success();

  if (const auto target = widget_target(request, game_window))
    place(*window, app, *target, widget_size(request.widget));

  if (overlay.capture_hidden()) wm::overlay::set_window_capture_hidden(*window, true);

  if (overlay.click_through()) (void)window->set_ignore_cursor_events(true);
  return shell::Answer::success();
}

}  // namespace wm
