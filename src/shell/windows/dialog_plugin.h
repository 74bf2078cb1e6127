// The dialog plug-in on Windows, for a shell that knows its windows: each dialog is owned by the
// window that asked for it, so it stays in front of that window and blocks it while it shows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/app.h"

namespace wm::shell {

// The native window (HWND) behind a window label, or null when there is none.
using NativeWindowLookup = std::function<void*(const std::string& label)>;

// make_dialog_plugin() is this with no lookup: dialogs then have no owner.
std::unique_ptr<Plugin> make_dialog_plugin_with(NativeWindowLookup owner_of);

}  // namespace wm::shell
