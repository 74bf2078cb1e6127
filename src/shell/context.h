// The application context: the constant bundle handed to the shell once at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wm::shell {

class AssetTable;       // asset_table.h
class PermissionTable;  // permissions.h
struct AppConfig;       // app_config.h

struct Context {
  std::shared_ptr<const AppConfig> config;
  std::shared_ptr<const AssetTable> assets;
  std::shared_ptr<const PermissionTable> permissions;
  std::vector<uint8_t> icon_png;  // the default window icon
};

}  // namespace wm::shell

namespace wm::shell {
// Builds the context: configuration, permission table, embedded assets and icon. Runs on the
// context thread at start-up (the caller gives it its 8 MiB stack).
Context build_context();
}  // namespace wm::shell
