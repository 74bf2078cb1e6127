#include "shell/gtk/allocator_policy.h"

#include <malloc.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace wm::shell::gtk {

namespace {

constexpr int kMmapThreshold = 128 * 1024;
constexpr const char* kVariable = "GLIBC_TUNABLES";

bool applied = false;
std::optional<std::string> inherited;

}  // namespace

std::string tunables_for_engine(const char* value) {
  const std::string_view current = value ? value : "";
  const std::string_view name = "glibc.malloc.mmap_threshold=";
  // The player's own choice of threshold wins.
  for (size_t start = 0; start <= current.size();) {
    size_t end = current.find(':', start);
    if (end == std::string_view::npos) end = current.size();
    if (current.substr(start, end - start).substr(0, name.size()) == name) return std::string(current);
    start = end + 1;
  }
  if (current.empty()) return kMmapThresholdTunable;
  return std::string(current) + ":" + kMmapThresholdTunable;
}

void apply_allocator_policy() {
  if (applied) return;
  applied = true;
  const char* value = std::getenv(kVariable);
  if (value) inherited = value;
  // Read by glibc only when a program starts: this process sets its own threshold directly.
  const std::string engine = tunables_for_engine(value);
  if (!value || engine != value) mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
  setenv(kVariable, engine.c_str(), 1);
}

void restore_inherited_environment(GAppLaunchContext* context) {
  if (!applied) return;
  if (inherited)
    g_app_launch_context_setenv(context, kVariable, inherited->c_str());
  else
    g_app_launch_context_unsetenv(context, kVariable);
}

void restore_inherited_environment() {
  if (!applied) return;
  if (inherited)
    setenv(kVariable, inherited->c_str(), 1);
  else
    unsetenv(kVariable);
}

}  // namespace wm::shell::gtk
