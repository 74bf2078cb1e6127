// Text from the window system and /proc is bytes; what crosses to the page must be UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace wm::overlay {

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace wm::overlay
