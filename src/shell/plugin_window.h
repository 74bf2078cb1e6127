// The `window` and `webview` areas, over the platform's Window. Every op takes an optional
// `label` naming the target window (the caller's own when absent); the permission check has
// already been made against the caller.
//
// Arguments and answers (physical pixels unless `logical` is true):
//   set_size {width, height, logical?} or {value: {width, height}}; set_position {x, y, logical?}
//   or {value: {x, y}}; set_always_on_top / set_ignore_cursor_events {value: bool};
//   outer_position / inner_position -> {x, y}; outer_size / inner_size -> {width, height};
//   current_monitor / primary_monitor -> Monitor, available_monitors -> [Monitor], where Monitor
//   is {name, position: {x, y}, size: {width, height}, workArea: {position, size}, scaleFactor};
//   get_all_windows -> [label]; is_* -> bool; scale_factor -> number; title -> text.
//   plugin:webview|set_webview_zoom {value: factor}.
#pragma once

#include "core/app.h"

namespace wm::shell {

json monitor_json(const Monitor& m);

bool handle_window_op(App& app, Call& call);
bool handle_webview_op(App& app, Call& call);

}  // namespace wm::shell
