/*
 * Maps folder kinds to the XDG base folders, taking each from its variable when that holds an
 * absolute path and otherwise from a default under HOME.
 */
#include "shell/system_folders.h"

#include <string>

#include "core/paths.h"

namespace wm::shell {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> env_dir(const char* name) {
  const auto v = environment_utf8(name);
  if (!v || v->empty()) return std::nullopt;
  fs::path p = path_from_utf8(*v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

fs::path xdg(const char* name, const char* fallback_under_home) {
  if (auto d = env_dir(name)) return *d;
  // Without a usable HOME the default hangs off the root, as in /.config, so only Home itself can
  // come back as none.
  return env_dir("HOME").value_or("/") / fallback_under_home;
}

}  // namespace

std::optional<fs::path> system_folder(SystemFolder which) {
  switch (which) {
    case SystemFolder::Home:
      return env_dir("HOME");
    case SystemFolder::Config:
      return xdg("XDG_CONFIG_HOME", ".config");
    case SystemFolder::Data:
    case SystemFolder::LocalData:
      return xdg("XDG_DATA_HOME", ".local/share");
    case SystemFolder::Cache:
      return xdg("XDG_CACHE_HOME", ".cache");
  }
  return std::nullopt;
}

}  // namespace wm::shell
