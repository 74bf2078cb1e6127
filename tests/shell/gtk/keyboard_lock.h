// Tests that type on the display's one keyboard take turns, so that the modifiers one of them
// holds never reach another's keys when ctest runs them at once.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace wm::shell::testing {

class KeyboardLock {
 public:
  KeyboardLock() {
    const char* display = std::getenv("DISPLAY");
    const std::string path = "/tmp/wickmere-test-keyboard-" + std::to_string(getuid()) + "-" +
                             std::string(display ? display : "none") + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~KeyboardLock() {
    if (fd_ >= 0) close(fd_);
  }
  KeyboardLock(const KeyboardLock&) = delete;
  KeyboardLock& operator=(const KeyboardLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace wm::shell::testing
