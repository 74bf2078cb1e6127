// A fresh folder for one test, with HOME, the XDG folders and APPDATA pointed into it, so no
// test touches the real folders and tests can run in parallel.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// From tests/platform/<system>/, which the build puts on the include path.
#include "test_env_platform.h"

namespace wm::testing {

class TempEnv {
 public:
  TempEnv() {
    root_ = make_temp_folder();
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "runtime");
    set_environment("HOME", root_ / "home");
    set_environment("XDG_CONFIG_HOME", root_ / "config");
    set_environment("XDG_DATA_HOME", root_ / "data");
    set_environment("XDG_RUNTIME_DIR", root_ / "runtime");
    set_environment("APPDATA", root_ / "appdata");
  }
  ~TempEnv() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace wm::testing
