// Frames from the desktop client's socket, read through a pipe that serves the fuzzer's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <variant>

#include "discord/discord_ipc.h"

namespace {

class BytesPipe final : public wm::discord::Pipe {
 public:
  explicit BytesPipe(std::string_view bytes) : bytes_(bytes) {}
  bool write_all(std::string_view, Deadline, std::string&) override { return true; }
  bool read_exact(char* out, size_t count, Deadline, std::string& error) override {
    if (count > bytes_.size()) {
      error = "closed";
      return false;
    }
    std::memcpy(out, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return true;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BytesPipe pipe(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Several frames in a row, as a connection would deliver them.
  for (int i = 0; i < 4; ++i)
    if (std::holds_alternative<std::string>(wm::discord::read_frame(pipe, deadline))) break;
  return 0;
}
