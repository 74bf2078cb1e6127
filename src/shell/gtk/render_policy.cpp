/*
 * Decides from two inputs, a usable render node and an environment variable, whether web views
 * draw without compositing, and writes that choice into their settings.
 */
#include "shell/gtk/render_policy.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace wm::shell::gtk {

bool draw_without_compositing(bool has_render_node, const char* always_software) {
  // Null, empty and exactly "0" count as not forced; any other text forces it, even "false".
  const bool forced_software =
      always_software != nullptr && *always_software != '\0' && std::strcmp(always_software, "0") != 0;
  return !has_render_node || forced_software;
}

bool has_render_node(const std::string& dri_dir) {
  std::error_code ec;
  // A folder that is missing or can't be read sets ec, which ends the loop with false instead of
  // an exception.
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) == 0 && access(it->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

void apply_acceleration_policy(WebKitSettings* settings) {
  // Worked out on the first call and kept for the life of the process, so every later view gets
  // the same answer.
  static const bool without =
      draw_without_compositing(has_render_node(), std::getenv("LIBGL_ALWAYS_SOFTWARE"));
  if (without)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace wm::shell::gtk
