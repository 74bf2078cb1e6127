// Names the calling thread for debuggers and crash reports.
#pragma once

#include <string_view>

namespace wm {

// Linux keeps at most 15 bytes of it.
void name_this_thread(std::string_view name);

}  // namespace wm
