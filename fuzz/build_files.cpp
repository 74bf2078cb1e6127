// What the host takes from outside for builds: a build file's text (its author and
// ascendancy), a paste id from the page, and trimming by Unicode white space.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "builds/build_files.h"
#include "builds/remote.h"
#include "builds/unicode_space.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)wm::builds::build_file_members(text);
  (void)wm::builds::is_paste_build_id(text);
  (void)wm::builds::has_build_extension(text);
  (void)wm::builds::build_file_stem(text);
  (void)wm::builds::trim_unicode_space(text);
  return 0;
}
