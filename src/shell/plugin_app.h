// The shell's small areas (app, resources, and the ones this platform does not offer) and the
// plug-ins whose logic needs no platform: process and the URL opener. The updater is in
// plugin_updater.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/app.h"
#include "shell/app_config.h"

namespace wm::shell {

// Objects that pages hold by a numeric id; `plugin:resources|close` drops one.
class ResourceTable {
 public:
  uint64_t add(std::shared_ptr<void> resource);
  std::shared_ptr<void> get(uint64_t rid) const;
  bool close(uint64_t rid);

 private:
  mutable std::mutex mutex_;
  uint64_t next_ = 1;
  std::map<uint64_t, std::shared_ptr<void>> items_;
};

bool handle_app_op(const AppConfig& config, Call& call);
bool handle_resources_op(ResourceTable& resources, Call& call);
// Areas that are granted but have nothing behind them here: every op answers a clear error.
bool handle_unavailable_op(Call& call);
std::string unavailable_text(const std::string& command);

// The plug-ins that run() registers. The dialog and global-shortcut plug-ins and the opener's
// launcher belong to the platform's back end (make_dialog_plugin, make_opener_plugin,
// make_global_shortcut_plugin there).
std::unique_ptr<Plugin> make_process_plugin();
std::unique_ptr<Plugin> make_updater_plugin();
std::unique_ptr<Plugin> make_global_shortcut_plugin();             // the platform's back end
std::unique_ptr<Plugin> make_dialog_plugin();                      // the platform's back end
std::unique_ptr<Plugin> make_opener_plugin(bool intercept_links);  // the platform's back end

// The opener with its launcher given: `plugin:opener|open_url` {url, with?} checks the URL
// against the opener scope of the application's permissions, then hands it to `launch`.
using UrlLauncher = std::function<Status(const std::string& url)>;
std::unique_ptr<Plugin> make_opener_plugin_with(bool intercept_links, UrlLauncher launch);

}  // namespace wm::shell
