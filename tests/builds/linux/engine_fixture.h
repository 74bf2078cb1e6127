// Engine folders for tests: the interpreter linked in bin/, the stand-in calculator in src/,
// and at the top either the real front door or the test copy with its fault modes.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace wm::builds::testing {

namespace fs = std::filesystem;

inline fs::path make_temp_folder(const char* what) {
  std::string pattern = (fs::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline void lay_out_engine(const fs::path& folder, bool faults) {
  const fs::path source = WICKMERE_POB_SOURCE;
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "src");
  fs::create_symlink(WICKMERE_LUAJIT, folder / "bin" / "luajit");
  fs::copy_file(source / "src" / "cw_bridge.lua", folder / "src" / "cw_bridge.lua");
  if (faults) {
    fs::copy_file(source / "pob_server.lua", folder / "real_server.lua");
    fs::copy_file(fs::path(WICKMERE_TEST_DATA) / "builds" / "pob_faults.lua", folder / "pob_server.lua");
  } else {
    fs::copy_file(source / "pob_server.lua", folder / "pob_server.lua");
  }
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The field of /proc/<pid>/stat after the command's closing parenthesis: index 0 is the state.
inline std::string stat_field(pid_t pid, int index) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  for (int i = 0; i <= index && rest >> field; ++i) {
  }
  return field;
}

// The direct children of this process, zombies included.
inline std::set<pid_t> children() {
  std::set<pid_t> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (stat_field(pid, 1) == std::to_string(::getpid())) out.insert(pid);
  }
  return out;
}

// Whether a live (not zombie) process is left in the group.
inline bool group_alive(pid_t pgid) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const std::string state = stat_field(pid, 0);
    if (!state.empty() && state != "Z" && stat_field(pid, 2) == std::to_string(pgid)) return true;
  }
  return false;
}

// Waits (bounded) until no live process is left in the group; true when none is.
inline bool group_gone(pid_t pgid) {
  for (int i = 0; i < 2000; ++i) {
    if (!group_alive(pgid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace wm::builds::testing
