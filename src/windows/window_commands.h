// Host commands and callbacks that show or create windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/commands.h"

namespace wm {

// window_show_main (main thread) and create_widget_window (task).
void register_window_commands(CommandTable& table);

// window_show_main: shows the main window if it exists, without restoring or focusing it.
void show_main_window(shell::App& app);

// What a second launch of the program does in the running one: show, restore and focus the
// main window, each step best effort. The second launch's arguments and folder are not used.
void on_second_launch(shell::App& app, const std::vector<std::string>& args, const std::string& cwd);

// The single-instance plug-in with the program's identifier and on_second_launch.
std::unique_ptr<shell::Plugin> make_single_instance_plugin();

}  // namespace wm
