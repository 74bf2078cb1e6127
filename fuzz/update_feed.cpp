// The update feed as the network delivers it, a signature over it, and the same bytes as a
// downloaded file for the install's check of its kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/executable_check.h"
#include "updater/update_feed.h"
#include "updater/update_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto feed = wm::shell::parse_feed(body, "linux-x86_64");
  if (!feed.release && feed.error.empty()) std::abort();
  // The same bytes as a signature of themselves, against a key of the same shape.
  static const char kKey[] =
      "dW50cnVzdGVkIGNvbW1lbnQ6IHRlc3Qga2V5ClJXUUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQQ"
      "o=";
  const wm::shell::ReleaseBinding release{"1.0.13", "linux-x86_64"};
  (void)wm::shell::verify_update_signature(body, body, kKey, release);
  if (feed.release) (void)wm::shell::verify_update_signature(body, feed.release->signature, kKey, release);
  (void)wm::shell::check_platform_executable(body);
  return 0;
}
