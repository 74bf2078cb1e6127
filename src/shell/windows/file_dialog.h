// The shell's file and folder dialogs on Windows: IFileOpenDialog for `plugin:dialog|open`
// {title?, directory?, multiple?, defaultPath?, filters?: [{name, extensions}]}, which answers a
// path, a list of paths when `multiple`, or null when cancelled; IFileSaveDialog for
// `plugin:dialog|save` {title?, defaultPath?, filters?}, which answers a path or null.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app.h"

namespace wm::shell {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for every file
};

struct FileDialogRequest {
  bool save = false;  // a file to write (IFileSaveDialog) rather than files to open
  std::string title;
  bool directory = false;    // a folder (FOS_PICKFOLDERS) rather than files; never when saving
  bool multiple = false;     // never when saving
  std::string default_path;  // a folder to start in, or a file to start on
  std::vector<DialogFilter> filters;
};

// The request that the page's arguments describe for `open` or `save`; what is missing or of
// the wrong type keeps its default, as it does on Linux.
FileDialogRequest file_dialog_request(const nlohmann::json& args, bool save);

// "*.log;*.txt" for {"log", "txt"}; "*" stands for every file ("*.*").
std::wstring filter_pattern(const std::vector<std::string>& extensions);

// Shows the dialog, owned by owner (a window of the window system, or none), and waits for the
// user: the chosen paths, none when cancelled; the system's reason when it cannot be shown.
Result<std::vector<std::string>> show_file_dialog(const FileDialogRequest& request, void* owner = nullptr);

// The answer of `open` and `save`: null for none chosen, else the first path, or every path
// when the request was for several.
nlohmann::json file_dialog_answer(const std::vector<std::string>& chosen, bool multiple);

}  // namespace wm::shell
