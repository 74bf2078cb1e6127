// How the program's processes hand freed memory back to the system. glibc raises its threshold
// for serving a block from its own mapping each time such a block is freed, so that after the
// first large buffers (page resources, decoded assets) every later one stays in the heap once
// freed and is never returned: an idle web process kept about 8 MB that way. A fixed threshold
// keeps large blocks in mappings of their own, which go back to the system when freed.
#pragma once

#include <gio/gio.h>

#include <string>

namespace wm::shell::gtk {

// The glibc setting that fixes the threshold, in the form of the GLIBC_TUNABLES variable.
inline constexpr const char* kMmapThresholdTunable = "glibc.malloc.mmap_threshold=131072";

// The GLIBC_TUNABLES value the engine's processes start with, from the one this process was
// started with (null when unset): the fixed threshold added, unless the value already sets one.
std::string tunables_for_engine(const char* inherited);

// Fixes the threshold in this process and in the processes the web engine starts, which take
// this process's environment. Call once, before any thread is started; later calls do nothing.
void apply_allocator_policy();

// Gives programs of the player's own (a browser opened for a link) the environment this
// process was started with, not the engine's setting.
void restore_inherited_environment(GAppLaunchContext* context);

// Puts the inherited value back in this process's environment, before it replaces itself.
void restore_inherited_environment();

}  // namespace wm::shell::gtk
