#include "updater/executable_check.h"

#include <cstddef>
#include <cstdint>

namespace wm::shell {

namespace {

// The image file header's machine field.
#if defined(__x86_64__)
constexpr uint16_t kMachine = 0x8664;
constexpr const char* kProgram = "a 64-bit x86 Windows program";
#elif defined(__aarch64__)
constexpr uint16_t kMachine = 0xAA64;
constexpr const char* kProgram = "a 64-bit ARM Windows program";
#else
// No processor known here: every file is refused rather than one of another kind installed.
constexpr uint16_t kMachine = 0;
constexpr const char* kProgram = "a program for this processor";
#endif

constexpr size_t kNewHeaderOffset = 0x3C;  // where the DOS header keeps the PE header's place
constexpr size_t kFileHeaderSize = 20;
constexpr uint16_t kOptionalPe32Plus = 0x20B;
constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint16_t kLibrary = 0x2000;

uint16_t little_u16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t little_u32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(little_u16(bytes, at)) | static_cast<uint32_t>(little_u16(bytes, at + 2))
                                                            << 16;
}

bool is_program(std::string_view bytes) {
  if (bytes.size() < kNewHeaderOffset + 4 || bytes.substr(0, 2) != "MZ") return false;
  const size_t pe = little_u32(bytes, kNewHeaderOffset);
  // The signature, the file header and the optional header's magic must all be inside.
  if (pe > bytes.size() || bytes.size() - pe < 4 + kFileHeaderSize + 2) return false;
  if (bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) return false;
  const size_t file_header = pe + 4;
  const uint16_t characteristics = little_u16(bytes, file_header + 18);
  return little_u16(bytes, file_header) == kMachine && (characteristics & kExecutableImage) != 0 &&
         (characteristics & kLibrary) == 0 &&
         little_u16(bytes, file_header + kFileHeaderSize) == kOptionalPe32Plus;
}

}  // namespace

std::optional<std::string> check_platform_executable(std::string_view bytes) {
  if (is_program(bytes)) return std::nullopt;
  return std::string("the downloaded file is not a program for this platform (") + kProgram + ")";
}

}  // namespace wm::shell
