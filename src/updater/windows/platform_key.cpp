#include "updater/update_feed.h"

namespace wm::shell {

namespace {

#if defined(__x86_64__)
constexpr const char* kPlatformKey = "windows-x86_64";
#elif defined(__aarch64__)
constexpr const char* kPlatformKey = "windows-aarch64";
#else
constexpr const char* kPlatformKey = "windows-unknown";
#endif

}  // namespace

std::string update_platform_key() { return kPlatformKey; }

}  // namespace wm::shell
