// The self-update service: `plugin:updater|check` {timeout?} and `download_and_install`
// {onEvent: channel, rid, timeout?}.
//
// check answers null when nothing newer is offered, or an update handle
//   {"rid", "currentVersion", "version", "date", "body", "rawJson"}
// whose rid `plugin:resources|close` releases. download_and_install sends on its channel
//   {"event": "Started", "data": {"contentLength": <bytes> | null}}
//   {"event": "Progress", "data": {"chunkLength": <bytes>}}   (any number)
//   {"event": "Finished"}
// then checks the signature and installs (update_install.h): on Linux it replaces the program's
// executable and answers null, and the page restarts the program; on Windows it starts the
// installer and ends the program. A file that fails the check is never installed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"

namespace wm::shell {

// What the application configuration gives, unless set here (tests).
struct UpdaterOptions {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string current_version;
  std::string ca_file;               // a certificate authority trusted instead of the system's
  std::filesystem::path executable;  // the file an install replaces; empty: the running program
};

std::unique_ptr<Plugin> make_updater_plugin_with(UpdaterOptions options);

}  // namespace wm::shell
