// What /proc tells about a process: its executable (seen through a Windows compatibility layer
// when it runs under one), its user, and the layer's prefix folder. The parsers take the files'
// texts so that they can be checked on small fixtures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm::overlay::linux_proc {

// The NUL-separated arguments of a cmdline file; a missing final NUL still ends the last one.
std::vector<std::string> split_nul(std::string_view bytes);

// Whether a program file name is one of the compatibility layer's loaders (wine, wine64,
// wine-preloader, wine64-preloader, in any folder).
bool is_wine_loader(std::string_view path);

// The executable a process stands for. A program run through the compatibility layer has the
// loader as its process image, and its Windows executable as an argument (or, once the loader
// has rewritten its arguments, as the first one): that ".exe" argument is the answer. Any other
// process answers its own image (`exe_link`, the target of /proc/<pid>/exe).
std::optional<std::string> executable_from(const std::vector<std::string>& args,
                                           const std::optional<std::string>& exe_link);

// The effective user id from a /proc/<pid>/status text.
std::optional<uint32_t> effective_uid_from_status(std::string_view status);

// One variable of a NUL-separated environ text.
std::optional<std::string> environ_value(std::string_view environ, std::string_view name);

// The prefix folder a compatibility-layer process runs in: WINEPREFIX, else the Steam
// compatibility folder's "pfx", else "<HOME>/.wine" of that process.
std::optional<std::string> wine_prefix_from_environ(std::string_view environ);

// The same read from /proc for a live process.
std::optional<std::string> process_executable(uint32_t pid);
std::optional<std::string> wine_prefix_of_process(uint32_t pid);
// Whether the process runs under another user while this one is not root; none when unreadable.
std::optional<bool> process_above_us(uint32_t pid);

}  // namespace wm::overlay::linux_proc
