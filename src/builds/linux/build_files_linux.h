// The listing's read of one entry, on its own for tests: a file that grew past the cap after
// the listing measured it is read no further than the cap and gives nothing.
#pragma once

#include <optional>
#include <string>

namespace wm::builds {

// The text of the regular file `name` in the open folder `dir`, when it holds at most the
// listing's cap; opened without blocking and checked on the descriptor.
std::optional<std::string> read_listed_file(int dir, const char* name);

}  // namespace wm::builds
