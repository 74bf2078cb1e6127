#include <cstdio>
#include <cstdlib>

#include "app/command_registry.h"
#include "app/startup.h"
#include "core/crash_log.h"
#include "core/linux/child_spawn.h"
#include "shell/plugin_app.h"
#include "windows/main_window.h"
#include "windows/window_commands.h"

namespace wm {

// The program's parts.
StartupParts default_startup_parts() {
  StartupParts parts;
  parts.make_builder = shell::make_builder;
  parts.single_instance = make_single_instance_plugin;
  parts.dialogs = shell::make_dialog_plugin;
  parts.global_shortcuts = shell::make_global_shortcut_plugin;
  parts.updater = shell::make_updater_plugin;
  parts.process = shell::make_process_plugin;
  parts.url_opener = [] { return shell::make_opener_plugin(/*intercept_links=*/true); };
  parts.setup = main_window_setup;
  parts.window_event = on_window_event;
  parts.command_table = make_command_table;
  parts.build_context = shell::build_context;
  parts.install_crash_hook = install_crash_hook;
  return parts;
}

// Kept apart from run_app so that tests of start-up link without the platform's shell.
void run() {
  // Before any thread or child exists: a write to a pipe whose reader died is an error to handle,
  // not the end of the program.
  ignore_sigpipe();
  reset_signals_in_forked_children();
  const int code = run_app(default_startup_parts());
  // Detached threads (the keyboard hook, pool workers) may still run: leave without running
  // static destructors under them.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace wm
