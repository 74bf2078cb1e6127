// Replacing the program with a verified release: the release is the single executable, so an
// install writes it beside the running one and renames it over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/executable.h"

namespace wm::shell {

// Nothing when the folder of `target` takes new files; otherwise a clear error (a folder that
// a package manager owns, say). Nothing is left behind.
std::optional<std::string> check_installable(const std::filesystem::path& target);

// Writes `bytes` beside `target` as a private temporary file, flushes it to disk, gives it the
// run bits and renames it over `target`. On any error `target` is left as it was.
std::optional<std::string> install_executable(const std::filesystem::path& target, std::string_view bytes);

// An unnamed file only this process can reach, for a download; closed with the object.
class PrivateFile {
 public:
  PrivateFile();
  ~PrivateFile();
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  bool append(std::string_view data);
  // Everything written so far, read back through the same descriptor.
  std::optional<std::string> read_all();

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace wm::shell
