// The cloud voice service's voices list, and the system voice worker's reply lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "speech/cloud_voice.h"
#include "speech/worker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (auto voices = wm::speech::parse_voices(body); voices.ok())
    (void)voices.value->dump(-1, ' ', false, wm::shell::json::error_handler_t::replace);
  (void)wm::speech::reply_error(body);
  return 0;
}
