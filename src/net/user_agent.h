// The User-Agent the host's own web calls send: the product, its version and, in parentheses,
// the maker's site, all from the build.
#pragma once

#include <string>

namespace wm::net {

// "Wickmere/1.0.12 (https://...)".
std::string product_user_agent();

}  // namespace wm::net
