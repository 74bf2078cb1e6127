// Add-on packages as a download delivers them: whatever the archive says, nothing may be
// written outside the destination and no link may appear inside it.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "addons/extract.h"

namespace fs = std::filesystem;

namespace {

const fs::path& sandbox() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "wickmere-fuzz-zip-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dest = sandbox() / "dest";
  std::error_code ec;
  fs::remove_all(dest, ec);
  fs::create_directories(dest);
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  (void)wm::addons::extract_zip(archive, dest, {.max_entries = 256, .max_unpacked = 4 * 1024 * 1024});
  for (const auto& e : fs::recursive_directory_iterator(sandbox())) {
    if (e.is_symlink()) std::abort();
    const auto rel = e.path().lexically_relative(dest);
    if (e.path() != dest && (rel.empty() || *rel.begin() == "..")) std::abort();
  }
  return 0;
}
