// Writing an unpacked package inside one folder and nowhere else, and swapping a finished
// folder into place. The back end (linux/) opens every component relative to its parent and
// never follows a link, so no name, link or earlier entry can lead a write outside the root.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm::addons {

class PackageFile {
 public:
  virtual ~PackageFile() = default;
  virtual std::optional<std::string> write(std::string_view bytes) = 0;  // error text
  virtual std::optional<std::string> close() = 0;
};

class PackageWriter {
 public:
  virtual ~PackageWriter() = default;
  // parts: a normalised relative path (no "", ".", ".." parts). Errors are the system's texts.
  virtual std::optional<std::string> make_folder(const std::vector<std::string>& parts) = 0;
  virtual std::unique_ptr<PackageFile> create_file(const std::vector<std::string>& parts,
                                                   std::string& error) = 0;
};

// A writer rooted at an existing folder; null (with the error) when it cannot be opened.
std::unique_ptr<PackageWriter> open_package_writer(const std::filesystem::path& root, std::string& error);

// A fresh folder inside parent whose name no add-on id can have (".staging~" and six random
// characters); or the error text.
std::optional<std::filesystem::path> make_staging_folder(const std::filesystem::path& parent,
                                                         std::string& error);
inline constexpr std::string_view kStagingPrefix = ".staging~";

// Puts staging where target was, atomically when the file system allows it: afterwards target
// holds the new tree and staging holds the old one (or nothing when there was no target).
// On failure nothing has moved.
std::optional<std::string> swap_into_place(const std::filesystem::path& staging,
                                           const std::filesystem::path& target);

// Writes bytes to path through a temporary name in the same folder and a rename, so a reader
// sees the old file or the whole new one.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace wm::addons
