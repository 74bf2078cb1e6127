#include "shell/context.h"

#include "shell/app_config.h"
#include "shell/assets/packed_set.h"
#include "shell/permissions.h"

namespace wm::shell {

Context build_context() {
  Context context;
  context.config = std::make_shared<const AppConfig>(make_app_config());
  context.permissions = std::make_shared<const PermissionTable>(make_permission_table());
  context.assets = assets::embedded_assets();
  // The desktop's usual icon size; the window manager scales it for other uses.
  context.icon_png = make_window_icon_png(64);
  return context;
}

}  // namespace wm::shell
