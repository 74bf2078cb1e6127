// Trimming by Unicode's White_Space property (not only ASCII blanks), on well-formed UTF-8.
#pragma once

#include <string_view>

namespace wm::builds {

bool is_unicode_space(char32_t c);

// The text without its trailing white space. Bytes that are not well-formed UTF-8 at the end are
// kept as they are.
std::string_view trim_end_unicode_space(std::string_view text);

// The text without white space at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace wm::builds
