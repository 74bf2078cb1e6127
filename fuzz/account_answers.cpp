// The account site's and the game interface's answers: the device-code record, a poll's body,
// the game token record, retry-after values and bodies in a declared charset.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "account/game_api.h"
#include "account/link.h"
#include "account/status.h"
#include "core/outside_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto record = wm::account::decode_device_code(input); record.ok) (void)record.value.dump();
  (void)wm::account::read_poll_answer(input, "site.example");
  if (auto doc = wm::parse_outside_json(input)) (void)wm::account::read_token_record(*doc.value);
  (void)wm::account::parse_retry_after(input);
  // The first line as the Content-Type, the rest as the body.
  const size_t line = input.find('\n');
  const std::string_view type = input.substr(0, line);
  const std::string_view body = line == std::string_view::npos ? std::string_view() : input.substr(line + 1);
  (void)wm::account::declared_charset(type);
  (void)wm::account::decode_body(body, type);
  (void)wm::account::host_of(input);
  return 0;
}
