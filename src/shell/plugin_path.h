// The `path` area: text operations on file paths, and the program's base folders by name.
//
//   basename {path, ext?} -> text        dirname {path} -> text      extname {path} -> text
//   is_absolute {path} -> bool           join {paths: [text]} -> text
//   normalize {path} -> text             resolve {paths: [text]} -> absolute text
//   resolve_directory {directory: name, path?} -> text, where name is one of AppConfig,
//   AppData, AppLocalData, AppCache, AppLog, Home, Config, Data, LocalData, Cache, Document,
//   Download, Desktop, Picture, Temp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/app.h"

namespace wm::shell {

// A base folder by its name; none for a name it does not know or a folder it cannot find.
std::optional<std::filesystem::path> base_directory(App& app, const std::string& name);

bool handle_path_op(App& app, Call& call);

}  // namespace wm::shell
