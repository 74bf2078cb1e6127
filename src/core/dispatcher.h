// The one command handler the shell is given: looks a call's name up in the command table,
// decodes nothing itself (handlers decode their arguments through Args) and decides the thread.
#pragma once

#include "core/app.h"
#include "core/commands.h"

namespace wm {

// Exact, byte-for-byte lookup. An unknown name returns false with the reply untouched (the
// shell then answers "Command {} not found"). A known one returns true and is answered exactly
// once: at once on this thread for Runs::MainThread, later from App::spawn for Runs::Task and
// from App::spawn_blocking for Runs::TaskAndPool. A handler that throws is answered with the
// exception's text; a Fault is also written to the crash log, and the process carries on.
bool dispatch(const CommandTable& table, shell::App& app, shell::Call call);

// Runs one command to its answer on the calling thread; what dispatch does once the thread is
// chosen. Never throws.
Answer run_command(const CommandTable::Entry& entry, shell::App& app, const shell::Call& call);

}  // namespace wm
