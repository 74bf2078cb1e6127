// Text of a declared character set turned into UTF-8, each undecodable byte replaced by U+FFFD;
// none when the system does not know the label (the caller then reads the text as UTF-8). The
// back end (linux/: iconv; windows/: the system's code pages) is picked by the folder's build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wm::account {

// charset: a lower-case label of letters, digits and "-_.:" only.
std::optional<std::string> convert_to_utf8(std::string_view body, const std::string& charset);

}  // namespace wm::account
