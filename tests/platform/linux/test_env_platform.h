// What test_env.h needs of the system, on Linux.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace wm::testing {

// A new folder only this user may enter, under the temporary folder.
inline std::filesystem::path make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wickmere-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline void set_environment(const char* name, const std::filesystem::path& value) {
  ::setenv(name, value.c_str(), 1);
}

// The system's texts for opening a file that is not there, and a folder as a file.
inline std::string missing_file_text() { return "No such file or directory"; }
inline std::string folder_as_file_text() { return "Is a directory"; }

}  // namespace wm::testing
