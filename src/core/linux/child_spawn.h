// What every child process of the host starts with.
//
// The host blocks the quit signals on its threads (they are read from a signalfd) and ignores
// SIGPIPE, so that a write to a child that died is an error and not the end of the program. A
// blocked or ignored signal survives exec, so a child left alone would start deaf to the
// termination its owner or the session sends, and blind to a closed pipe.
#pragma once

#include <spawn.h>

namespace wm {

// Sets up `attr` (already initialised) so that the child starts with every signal at its default
// disposition and none blocked, and, when asked, as the leader of a process group of its own.
// Returns 0 or an errno value.
int init_child_spawnattr(posix_spawnattr_t* attr, bool new_process_group);

// The same for a child made by fork(): call it in the child before exec.
void reset_child_signals();

// Registers, once, a fork handler that runs reset_child_signals in every child made by fork(),
// so that the children libraries start are covered too (GLib's spawns, the D-Bus session's X11
// launch, the accessibility bus that GTK brings up through it): a daemon that inherited the
// blocked quit signals ignores the termination its launcher sends and outlives everything.
// The web engine's own processes are started with posix_spawn, which runs no fork handlers:
// they keep the blocked quit signals, so that a signal to the whole process group cannot cut
// their write-out short (they end when the host closes its connections to them). Called at
// start-up before any library can fork.
void reset_signals_in_forked_children();

// Ignores SIGPIPE for the whole process. Called first thing at start-up, and by test programs
// that talk to children through pipes.
void ignore_sigpipe();

}  // namespace wm
