// UTF-8 <-> UTF-16, the one place where the program changes between its own text (UTF-8) and
// the wide text of the Windows interfaces. Both directions are lossless for well-formed input
// and never fail: an ill-formed UTF-8 sequence or an unpaired surrogate becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace wm::text {

std::u16string utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view utf16);

}  // namespace wm::text
