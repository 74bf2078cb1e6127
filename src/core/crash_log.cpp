#include "core/crash_log.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "core/folders.h"

namespace wm {

Fault::Fault(std::string message, SourceLocation where)
    : std::runtime_error(std::move(message)), where_(where) {}

void fault(std::string message, SourceLocation where) { throw Fault(std::move(message), where); }

namespace {

// The build passes absolute file names; the part from "src/" on is what a reader needs.
std::string_view short_file(std::string_view file) {
  const auto at = file.rfind("/src/");
  if (at != std::string_view::npos) return file.substr(at + 1);
  return file;
}

}  // namespace

std::string describe_fault(std::exception_ptr error) {
  if (!error) return "unknown fault";
  try {
    std::rethrow_exception(error);
  } catch (const Fault& f) {
    const auto& w = f.where();
    return std::string(short_file(w.file_name())) + ":" + std::to_string(w.line()) + ":" +
           std::to_string(w.column()) + ": " + f.what();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown fault";
  }
}

std::optional<std::filesystem::path> crash_folder() { return folders::crash_logs(); }

void write_crash_log(const std::string& message) {
  try {
    if (auto folder = crash_folder()) {
      std::error_code ec;
      std::filesystem::create_directories(*folder, ec);
      if (!ec) {
        std::ofstream out(*folder / "crash.txt", std::ios::binary | std::ios::trunc);
        out.write(message.data(), static_cast<std::streamsize>(message.size()));
      }
    }
  } catch (...) {
    // The crash log must never become a second fault.
  }
  std::string line = "Tallowmark crashed: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void report_fault(std::exception_ptr error) { write_crash_log(describe_fault(error)); }

}  // namespace wm
