// Whether the web views composite through the GPU. With no GPU, WebKit composites with a
// software GL, which redraws the whole window for every change; drawing without compositing
// repaints only what changed, and an idle page with a small moving part then costs next to
// nothing.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace wm::shell::gtk {

// Whether to turn compositing off (policy "never") on a machine with (or without) a GPU render
// node; `always_software` is the value of LIBGL_ALWAYS_SOFTWARE (null when unset). With a GPU
// the engine keeps its own policy.
bool draw_without_compositing(bool has_render_node, const char* always_software);

// Whether `dri_dir` holds a render node (renderD*) this process can open.
bool has_render_node(const std::string& dri_dir = "/dev/dri");

// Sets the policy for this machine on a web view's settings.
void apply_acceleration_policy(WebKitSettings* settings);

}  // namespace wm::shell::gtk
