// What test_env.h needs of the system, on Windows: wide names throughout, so a folder below a
// user folder with any name works.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "core/windows/wide.h"

namespace wm::testing {

// A new folder under the temporary folder, with a name nobody else has taken.
inline std::filesystem::path make_temp_folder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        (L"wickmere-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(random()));
    if (std::filesystem::create_directory(folder)) return folder;
  }
  throw std::runtime_error("no free temporary folder");
}

inline void set_environment(const char* name, const std::filesystem::path& value) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  _wputenv_s(wide_name.c_str(), value.c_str());
}

// The system's texts for opening a file that is not there, and a folder as a file (which
// CreateFileW refuses as access denied).
inline std::string missing_file_text() { return wm::win::error_text(ERROR_FILE_NOT_FOUND); }
inline std::string folder_as_file_text() { return wm::win::error_text(ERROR_ACCESS_DENIED); }

}  // namespace wm::testing
