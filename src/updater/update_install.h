// Installing a verified release (linux/, windows/).
//
// Linux: the release is the single executable, so an install writes it beside the running one
// and renames it over it; the page then restarts the program.
// Windows: the release is an installer. An install stores it in a fresh folder of its own under
// the user's temporary folder and starts it in passive mode, asked to start the program again
// afterwards ("/passive /relaunch"); the program then ends so that the installer can replace it.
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

// Linux: writes `bytes` beside `target` as a private temporary file, flushes it to disk, gives it
// the run bits and renames it over `target`. On any error `target` is left as it was.
// Windows: stores `bytes` as the installer and starts it (`target` is the installer's to find).
std::optional<std::string> install_executable(const std::filesystem::path& target, std::string_view bytes);

// Whether a successful install_executable handed over to an installer that the program must
// now make way for by ending.
bool install_hands_over();

struct Release;
// Checks the downloaded bytes (the release's signature with the trusted key, then that they are
// a program for this platform) and installs them only when both hold. What is checked is what
// gets installed. The error says why nothing was installed.
std::optional<std::string> install_checked(const Release& release, std::string_view bytes,
                                           const std::string& pubkey, const std::filesystem::path& target);

// An unnamed file only this process can reach, for a download; closed with the object.
class PrivateFile {
 public:
  PrivateFile();
  ~PrivateFile();
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;
  bool ok() const { return handle_ != -1; }
  const std::string& error() const { return error_; }
  bool append(std::string_view data);
  // Everything written so far, read back through the same descriptor.
  std::optional<std::string> read_all();

 private:
  // The system's descriptor or handle; -1 (also INVALID_HANDLE_VALUE) when none.
  std::intptr_t handle_ = -1;
  std::string error_;
};

}  // namespace wm::shell
