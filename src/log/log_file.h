// Read access to a file that another program keeps writing. The game appends to its client
// log, and may rename or delete it, while we read: the file is opened so that none of that is
// blocked (on POSIX systems any open does; on Windows this needs every FILE_SHARE_* flag).
// Errors are the operating system's own texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wm::log {

// The answer for a path that names a pipe, a device or a socket instead of a log.
inline constexpr const char* kNotARegularFile = "not a regular file";

class SharedReadFile {
 public:
  SharedReadFile() = default;
  ~SharedReadFile();
  SharedReadFile(const SharedReadFile&) = delete;
  SharedReadFile& operator=(const SharedReadFile&) = delete;

  // Each returns an empty text on success, else the error's text. Only a regular file opens.
  std::string open(const std::string& path);
  std::string size(uint64_t* out) const;
  // Reads up to n bytes at offset; *got is 0 only at the end of the file.
  std::string read_at(uint64_t offset, char* buf, size_t n, size_t* got) const;
  // Reads the next up to n bytes from the current position.
  std::string read(char* buf, size_t n, size_t* got);

 private:
  intptr_t handle_ = -1;
};

}  // namespace wm::log
