#include "updater/executable_check.h"

#include <elf.h>

#include <cstddef>
#include <cstdint>

namespace wm::shell {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
constexpr const char* kProgram = "a 64-bit x86 ELF program";
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
constexpr const char* kProgram = "a 64-bit ARM ELF program";
#else
// No processor known here: every file is refused rather than one of another kind installed.
constexpr uint16_t kMachine = EM_NONE;
constexpr const char* kProgram = "a program for this processor";
#endif

uint16_t little_u16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

std::optional<std::string> check_platform_executable(std::string_view bytes) {
  const bool elf = bytes.size() >= sizeof(Elf64_Ehdr) &&
                   bytes.substr(0, SELFMAG) == std::string_view(ELFMAG) && bytes[EI_CLASS] == ELFCLASS64 &&
                   bytes[EI_DATA] == ELFDATA2LSB && bytes[EI_VERSION] == EV_CURRENT;
  if (elf) {
    const uint16_t type = little_u16(bytes, offsetof(Elf64_Ehdr, e_type));
    if ((type == ET_EXEC || type == ET_DYN) && little_u16(bytes, offsetof(Elf64_Ehdr, e_machine)) == kMachine)
      return std::nullopt;
  }
  return std::string("the downloaded file is not a program for this platform (") + kProgram + ")";
}

}  // namespace wm::shell
