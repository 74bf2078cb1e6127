#include "updater/update_feed.h"

namespace wm::shell {

namespace {

#if defined(__x86_64__)
constexpr const char* kPlatformKey = "linux-x86_64";
#elif defined(__aarch64__)
constexpr const char* kPlatformKey = "linux-aarch64";
#elif defined(__i386__)
constexpr const char* kPlatformKey = "linux-i686";
#else
constexpr const char* kPlatformKey = "linux-unknown";
#endif

}  // namespace

std::string update_platform_key() { return kPlatformKey; }

}  // namespace wm::shell
