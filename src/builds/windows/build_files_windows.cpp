// Listing and reading build files on Windows, through the wide API only, so that a folder named
// "Документы" or a file name outside the ANSI code page works. The listing's own size and time
// serve each plain entry; a link is opened to learn what it points at. Every file is opened
// and checked on its handle before it is read, so a pipe or a device is refused, never waited on.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "builds/build_files.h"
#include "core/paths.h"
#include "core/windows/wide.h"
#include "text/utf8.h"

namespace wm::builds {

namespace {

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct Find {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Find() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

uint64_t millis(FILETIME time) {
  // FILETIME counts 100 ns units from 1601; the Unix epoch is this many units later.
  constexpr uint64_t kEpoch = 116'444'736'000'000'000ull;
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return ticks < kEpoch ? 0 : (ticks - kEpoch) / 10'000;
}

uint64_t size_of(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// Whether the wide text is well-formed UTF-16 (no unpaired surrogate).
bool valid_utf16(std::wstring_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// Opens a file for reading (links followed) and makes sure it is a regular file on a disk.
// Sharing everything: the game or the planner may be writing or replacing it meanwhile.
std::variant<std::monostate, std::string> open_regular(const std::filesystem::path& path, Handle& file,
                                                       BY_HANDLE_FILE_INFORMATION& info) {
  file.h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return win::error_text(GetLastError());
  if (GetFileType(file.h) != FILE_TYPE_DISK) return std::string("not a regular file");
  if (!GetFileInformationByHandle(file.h, &info)) return win::error_text(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::string("not a regular file");
  return std::monostate{};
}

// Up to limit + 1 bytes, so that a file that grew past the limit after it was measured shows
// as larger than the limit.
std::variant<std::string, std::string> read_capped(HANDLE file, uint64_t limit) {
  std::string out;
  char chunk[65536];
  while (out.size() <= limit) {
    const auto want = static_cast<DWORD>(std::min<uint64_t>(sizeof chunk, limit + 1 - out.size()));
    DWORD got = 0;
    if (!ReadFile(file, chunk, want, &got, nullptr))
      return std::variant<std::string, std::string>(std::in_place_index<1>, win::error_text(GetLastError()));
    if (got == 0) break;
    out.append(chunk, got);
  }
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(out));
}

std::optional<std::string> read_listed_file(const std::filesystem::path& path) {
  Handle file;
  BY_HANDLE_FILE_INFORMATION info{};
  if (open_regular(path, file, info).index() != 0) return std::nullopt;
  auto text = read_capped(file.h, kMaxListedBuildFile);
  if (text.index() != 0 || std::get<0>(text).size() > kMaxListedBuildFile) return std::nullopt;
  return std::move(std::get<0>(text));
}

}  // namespace

std::variant<std::vector<BuildFileEntry>, std::string> list_build_files(const std::string& dir) {
  const auto folder = path_from_utf8(dir);
  // Checked first: an empty text would otherwise list the current folder, and a folder with
  // no entry at all (a drive's root) must list as empty rather than fail.
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::error_text(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return win::error_text(ERROR_DIRECTORY);

  std::vector<BuildFileEntry> entries;
  WIN32_FIND_DATAW found{};
  Find listing;
  listing.h = FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                               nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (listing.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return entries;
    return win::error_text(error);
  }
  do {
    const std::wstring_view name = found.cFileName;
    const std::string name_text = win::narrow(name);
    if (!has_build_extension(name_text)) continue;
    const auto path = folder / std::wstring(name);
    DWORD kind = found.dwFileAttributes;
    uint64_t size = size_of(found.nFileSizeHigh, found.nFileSizeLow);
    FILETIME written = found.ftLastWriteTime;
    if (kind & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link: what counts is what it points at.
      Handle target;
      BY_HANDLE_FILE_INFORMATION info{};
      if (open_regular(path, target, info).index() != 0) continue;
      kind = info.dwFileAttributes;
      size = size_of(info.nFileSizeHigh, info.nFileSizeLow);
      written = info.ftLastWriteTime;
    }
    if (kind & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) continue;
    BuildFileEntry out;
    out.name = valid_utf16(name) ? build_file_stem(name_text) : std::string();
    out.path = path_to_utf8(path);
    out.modified = millis(written);
    if (size <= kMaxListedBuildFile)
      if (auto text = read_listed_file(path)) {
        auto members = build_file_members(*text);
        out.author = std::move(members.author);
        out.ascendancy = std::move(members.ascendancy);
      }
    entries.push_back(std::move(out));
  } while (FindNextFileW(listing.h, &found));
  sort_newest_first(entries);
  return entries;
}

std::variant<std::string, std::string> read_text_file(const std::string& path) {
  using Result = std::variant<std::string, std::string>;
  auto failure = [](std::string text) { return Result(std::in_place_index<1>, std::move(text)); };
  Handle file;
  BY_HANDLE_FILE_INFORMATION info{};
  auto opened = open_regular(path_from_utf8(path), file, info);
  if (auto* error = std::get_if<std::string>(&opened)) return failure(std::move(*error));
  if (size_of(info.nFileSizeHigh, info.nFileSizeLow) > kMaxTextFile)
    return failure("the file is larger than 64 MiB");
  auto text = read_capped(file.h, kMaxTextFile);
  if (text.index() != 0) return failure(std::move(std::get<1>(text)));
  if (std::get<0>(text).size() > kMaxTextFile) return failure("the file is larger than 64 MiB");
  if (!text::is_valid_utf8(std::get<0>(text))) return failure("the file is not UTF-8 text");
  return Result(std::in_place_index<0>, std::move(std::get<0>(text)));
}

}  // namespace wm::builds
