// The main window: created once at set-up, put back where the user left it, and the one
// window whose close request ends the program.
#pragma once

#include <optional>
#include <string>

#include "core/app.h"

namespace wm {

inline constexpr const char* kMainWindowLabel = "main";

// The main window as it is created, before saved bounds are applied.
shell::WindowOptions main_window_options();

// The set-up handler: creates the main window, restores the saved bounds, fits the window into
// its monitor's work area and starts the keyboard hook. Fails only when the window cannot be
// created; the text is the shell's error.
std::optional<std::string> main_window_setup(shell::App& app);

// The same with the saved bounds text already read (none when nothing is saved).
std::optional<std::string> main_window_setup_with(shell::App& app,
                                                  const std::optional<std::string>& saved_bounds);

// Applies the saved bounds text to the window; invalid or small records are ignored.
void restore_saved_bounds(shell::App& app, shell::Window& window,
                          const std::optional<std::string>& saved_bounds);

// Shrinks the window into the work area of the monitor it is on when it is larger.
void fit_window_to_work_area(shell::Window& window);

// The window-event handler: a close request on the main window ends the program with 0;
// every other event is left to the shell.
void on_window_event(shell::App& app, shell::Window& window, const shell::WindowEvent& event);

}  // namespace wm
