/*
 * Merges the two malloc settings into GLIBC_TUNABLES, where child processes inherit them. glibc
 * reads the variable only at program start, so this process keeps its own behaviour. The first
 * apply saves the inherited value in file-level state, and both restore functions do nothing until
 * then.
 */
#include "shell/gtk/allocator_policy.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace wm::shell::gtk {

namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";

constexpr const char* kSettings[] = {kMmapThresholdTunable, kTrimThresholdTunable};

bool applied = false;
std::optional<std::string> inherited;

// The name of a tunable with its "=".
std::string_view name_of(std::string_view tunable) { return tunable.substr(0, tunable.find('=') + 1); }

// Compares entry by entry between colons; the "=" in the name keeps a longer tunable with the same
// beginning from matching.
bool names(std::string_view value, std::string_view name) {
  for (size_t start = 0; start <= value.size();) {
    size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    if (value.substr(start, end - start).substr(0, name.size()) == name) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// "glibc.malloc.mmap_threshold=65536" stays as it is and gains
// ":glibc.malloc.trim_threshold=2097152"; null gives both settings.
std::string tunables_for_engine(const char* value) {
  std::string out = value ? value : "";
  // The player's own choice of a setting wins.
  for (const char* tunable : kSettings) {
    if (names(value ? value : "", name_of(tunable))) continue;
    if (!out.empty()) out += ':';
    out += tunable;
  }
  return out;
}

void apply_allocator_policy() {
  if (applied) return;
  applied = true;
  const char* value = std::getenv(kVariable);
  // Copied, because the setenv below may invalidate what getenv returned.
  if (value) inherited = value;
  setenv(kVariable, tunables_for_engine(value).c_str(), 1);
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
