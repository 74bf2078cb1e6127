// How the web engine's processes hand freed memory back to the system. glibc raises its
// threshold for serving a block from a mapping of its own each time such a block is freed, up to
// 32 MiB, so that after the first large buffers every later one of up to that size stays in the
// heap once freed and is never returned: an idle web process kept about 8 MB that way. There
// the thresholds are fixed where glibc's own rule puts them after a 1 MiB block: blocks from
// 1 MiB up get mappings of their own, which go back to the system when freed, and smaller ones
// are served from the heap as before, without a system call each. The host keeps glibc's own
// rule: it gains nothing measurable from the fixed thresholds.
#pragma once

#include <gio/gio.h>

#include <string>

namespace wm::shell::gtk {

// The settings, in the form of the GLIBC_TUNABLES variable.
inline constexpr const char* kMmapThresholdTunable = "glibc.malloc.mmap_threshold=1048576";
inline constexpr const char* kTrimThresholdTunable = "glibc.malloc.trim_threshold=2097152";

// The GLIBC_TUNABLES value the engine's processes start with, from the one this process was
// started with (null when unset): each of the settings above added unless the value already
// sets it.
std::string tunables_for_engine(const char* inherited);

// Fixes the thresholds in the processes the web engine starts, which take this process's
// environment. Call once, before any thread is started; later calls do nothing.
void apply_allocator_policy();

// Gives programs of the player's own (a browser opened for a link) the environment this
// process was started with, not the engine's settings.
void restore_inherited_environment(GAppLaunchContext* context);

// Puts the inherited value back in this process's environment, before it replaces itself.
void restore_inherited_environment();

}  // namespace wm::shell::gtk
