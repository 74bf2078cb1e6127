// Temporary folders and files for the log tests; each test gets its own folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/paths.h"
// From tests/platform/<system>/, which the build puts on the include path.
#include "test_env_platform.h"

namespace wm::log::testing {

class TempDir {
 public:
  TempDir() : path_(wm::testing::make_temp_folder()) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  std::string write(const std::string& name, std::string_view bytes) const {
    const auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return wm::path_to_utf8(p);
  }
  void append(const std::string& path, std::string_view bytes) const {
    std::ofstream out(wm::path_from_utf8(path), std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

inline std::string fixture_path(const std::string& name) {
  return std::string(WICKMERE_TEST_DATA) + "/log/" + name;
}

}  // namespace wm::log::testing
