/*
 * Builds the User-Agent anew from the app configuration on each call; a build without the site URL
 * stops at the #error.
 */
#include "net/user_agent.h"

#include "shell/app_config.h"

#ifndef WICKMERE_MAKER_SITE_URL
#error "WICKMERE_MAKER_SITE_URL must come from the build"
#endif

namespace wm::net {

std::string product_user_agent() {
  const shell::AppConfig config = shell::make_app_config();
  return config.product_name + "/" + config.version_text() + " (" + WICKMERE_MAKER_SITE_URL + ")";
}

}  // namespace wm::net
