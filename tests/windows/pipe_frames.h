// The desktop client's side of the presence pipe, for stand-ins of it: frames of a little-endian
// opcode and length, then the JSON payload.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace wm::test {

struct Frame {
  uint32_t opcode = 0;
  nlohmann::json payload;  // discarded when the payload is not JSON
};

inline bool read_exact(HANDLE pipe, char* out, DWORD count) {
  while (count > 0) {
    DWORD got = 0;
    if (!ReadFile(pipe, out, count, &got, nullptr) || got == 0) return false;
    out += got;
    count -= got;
  }
  return true;
}

inline uint32_t little_endian(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The next frame, or false when the pipe closed first.
inline bool read_frame(HANDLE pipe, Frame& frame) {
  unsigned char header[8];
  if (!read_exact(pipe, reinterpret_cast<char*>(header), 8)) return false;
  std::string payload(little_endian(header + 4), '\0');
  if (!read_exact(pipe, payload.data(), static_cast<DWORD>(payload.size()))) return false;
  frame = Frame{little_endian(header), nlohmann::json::parse(payload, nullptr, false)};
  return true;
}

inline void write_frame(HANDLE pipe, uint32_t opcode, const nlohmann::json& value) {
  const std::string payload = value.dump();
  std::string out;
  for (uint32_t v : {opcode, static_cast<uint32_t>(payload.size())})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  out += payload;
  DWORD written = 0;
  WriteFile(pipe, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

}  // namespace wm::test
