// The tail reader over a real file: the first eight bytes pick where the read starts, the rest
// is the log.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log/log_tail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t from = 0;
  if (size >= sizeof(from)) {
    std::memcpy(&from, data, sizeof(from));
    data += sizeof(from);
    size -= sizeof(from);
    from %= size + 2;  // mostly inside the file, sometimes at or past its end
  }
  const int fd = ::memfd_create("log", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const auto answer = wm::log::read_log_tail("/proc/self/fd/" + std::to_string(fd), from);
  ::close(fd);
  const auto* result = std::get_if<wm::log::LogTailResult>(&answer);
  if (!result) std::abort();  // a regular file that is there always reads
  if (result->file_size != size || result->next_offset > size) std::abort();
  (void)wm::log::to_json(*result).dump();
  return 0;
}
