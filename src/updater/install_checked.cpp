#include "updater/executable_check.h"
#include "updater/update_feed.h"
#include "updater/update_install.h"
#include "updater/update_signature.h"

namespace wm::shell {

std::optional<std::string> install_checked(const Release& release, std::string_view bytes,
                                           const std::string& pubkey, const std::filesystem::path& target) {
  if (auto bad = verify_update_signature(bytes, release.signature, pubkey,
                                         {release.version_text, update_platform_key()}))
    return "the update was not installed: " + *bad;
  if (auto bad = check_platform_executable(bytes)) return "the update was not installed: " + *bad;
  return install_executable(target, bytes);
}

}  // namespace wm::shell
