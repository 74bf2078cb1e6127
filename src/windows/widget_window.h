// Widget windows: small frameless windows above the game, one per kind, labelled
// "widget-<kind>". The host creates and places them on the main page's request.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/ipc.h"
#include "overlay/overlay_state.h"

namespace wm {

inline constexpr const char* kCampaignHudKind = "campaign-hud";

struct WidgetWindowRequest {
  std::string label;
  std::string widget;          // the kind
  std::optional<double> x, y;  // saved outer position, physical pixels
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// The inner size of a kind, logical pixels.
LogicalSize widget_size(std::string_view kind);

// Query-component encoding: everything but unreserved characters becomes %XX, so that a kind
// holding "&", "#", "?" or spaces stays one parameter value.
std::string percent_encode(std::string_view text);

// The window's page on the program's own origin.
std::string widget_page(std::string_view kind);

shell::WindowOptions widget_window_options(const WidgetWindowRequest& request);

// A saved coordinate truncated toward zero and clamped to the signed 32-bit range.
int32_t saved_coordinate(double value);

// Whether the placement wants the game's window: the heads-up without a full saved position.
bool wants_game_window(const WidgetWindowRequest& request);

// Where the window should go: the saved position when both coordinates are given, else beside
// the game window for the heads-up, else none (the window stays centred).
std::optional<shell::Position> widget_target(const WidgetWindowRequest& request,
                                             const std::optional<WindowInfo>& game_window);

// Looks up the active game's window under the active-game lock. Any thread.
std::optional<WindowInfo> active_game_window(const OverlayState& overlay);

// Main thread. Creates and places the window; answers null, or the shell's creation error.
// An existing window with the label is left as it is. `game_window` is the active game's
// window when wants_game_window() holds, looked up beforehand.
shell::Answer create_widget_window(shell::App& app, const WidgetWindowRequest& request,
                                   const OverlayState& overlay, const std::optional<WindowInfo>& game_window);

}  // namespace wm
