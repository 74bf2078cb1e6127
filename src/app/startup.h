// The program's entry point: installs the crash hook, assembles the shell from its plug-ins,
// managed states and handlers, builds the application context on a thread of its own and runs
// the shell's loop.
//
// Order, fixed here: plug-ins single instance, dialogs, global shortcuts, updater, process;
// managed states OverlayState, VoiceState, SettingsStore, TtsOfflineState; the URL opener;
// then the set-up, window-event and command handlers.
//
// Exit codes: the one the shell's loop asks for (0 when the main window closes or a second
// launch handed over); 1 when the shell fails to start or run; 101 when building the context
// faults.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/command_line.h"
#include "core/commands.h"
#include "shell/context.h"

namespace wm {

using PluginFactory = std::function<std::unique_ptr<shell::Plugin>()>;

// What run assembles. An empty plug-in slot is left out; an empty handler is a no-op.
// The program's own parts are filled in by default_startup_parts (startup_defaults.cpp).
struct StartupParts {
  std::function<std::unique_ptr<shell::Builder>()> make_builder;
  PluginFactory single_instance;
  PluginFactory dialogs;
  PluginFactory global_shortcuts;
  PluginFactory updater;
  PluginFactory process;
  PluginFactory url_opener;
  shell::SetupHandler setup;
  shell::WindowEventHandler window_event;
  std::function<CommandTable()> command_table;
  std::function<shell::Context()> build_context;
  std::function<void()> install_crash_hook;
};

StartupParts default_startup_parts();

// Assembles and runs; returns the exit code instead of ending the process.
int run_app(StartupParts parts);

// run_app with the program's parts, then ends the process with its code.
[[noreturn]] void run();

// The name of the thread that builds the context, and its stack size.
inline constexpr const char* kContextThreadName = "gen-context";
inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

}  // namespace wm
