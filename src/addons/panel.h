// An installed add-on's panel: its script's text and its tab title, read afresh from the
// add-on's manifest on every call and only from inside the add-on's own folder.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace wm::addons {

struct AddonPanelPayload {
  std::string code;
  std::string title;
};

shell::Result<AddonPanelPayload> addons_read_panel(shell::App& app, const std::string& id);

}  // namespace wm::addons
