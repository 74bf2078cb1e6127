// Whether downloaded bytes are a program this platform runs. A valid signature proves who made
// a file, not that it is the program for this machine: the check runs before anything is
// replaced, so that a signed file of another kind (an empty one, a script, another processor's
// build) never takes the program's place.
//
// Linux: a 64-bit little-endian ELF executable (or position-independent executable) for the
// processor this build is for. Windows: a PE32+ program image (not a library) for the processor
// this build is for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wm::shell {

// Nothing when the bytes are such a program; otherwise why not.
std::optional<std::string> check_platform_executable(std::string_view bytes);

}  // namespace wm::shell
