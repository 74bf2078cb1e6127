/*
 * Opens a zip archive in memory with libzip and writes its entries out, while taking the entry
 * names from a separate pass over the central directory. The two views are joined by index, so
 * they must agree on the number of entries. Each name is turned into checked path parts or a skip,
 * and the parts go to a platform writer as a list, not as a joined path. The first error ends the
 * run and leaves what was already written, so the caller has to own the destination folder and
 * clear it.
 */
#include "addons/extract.h"

#include <zip.h>

#include <array>
#include <cstring>
#include <memory>

#include "addons/package_fs.h"
#include "text/utf8.h"

namespace wm::addons {

namespace {

// The message belongs to the error object, so it is copied before zip_error_fini releases it.
std::string zip_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// Little-endian reads byte by byte, independent of alignment and host order: the bytes 34 12 give
// 0x1234. The caller has to check that enough bytes remain.
uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const unsigned char* p) { return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16); }
uint64_t le64(const unsigned char* p) { return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32); }

// The CRC-32 that zip uses, with a table built on the first call; "123456789" gives 0xCBF43926.
uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// One central-directory record as the archive holds it: libzip hands names out with any NUL
// turned into a blank and keeps the Unicode path field to itself, so both are read here.
struct RawEntry {
  std::string name;
  bool utf8_flag = false;
  std::optional<std::string> unicode_path;  // the Info-ZIP field, when its CRC matches the name
};

// Returns the records in directory order, or none when the end record is missing or a record runs
// past the data. Each position is tested as "p > n" before "n - p", so the unsigned subtraction
// cannot wrap.
std::optional<std::vector<RawEntry>> read_central_directory(std::string_view zip) {
  const auto* d = reinterpret_cast<const unsigned char*>(zip.data());
  const size_t n = zip.size();
  if (n < 22) return std::nullopt;
  size_t eocd = std::string_view::npos;
  // Searches backwards because a comment of up to 65535 bytes may follow the 22-byte end record.
  // The decrement in the condition runs first: with n = 100 the first position tried is 78.
  for (size_t i = n - 22 + 1; i-- > 0 && n - i <= 22 + 65535;)
    if (le32(d + i) == 0x06054b50u) {
      eocd = i;
      break;
    }
  if (eocd == std::string_view::npos) return std::nullopt;
  uint64_t count = le16(d + eocd + 10);
  uint64_t offset = le32(d + eocd + 16);
  // A count or offset of all ones means the real value is in the Zip64 end record, found through
  // the 20-byte locator just before the ordinary one. Without a locator the values are taken as
  // they stand.
  if ((count == 0xFFFF || offset == 0xFFFFFFFFu) && eocd >= 20 && le32(d + eocd - 20) == 0x07064b50u) {
    const uint64_t z64 = le64(d + eocd - 20 + 8);
    if (z64 > n || n - z64 < 56 || le32(d + z64) != 0x06064b50u) return std::nullopt;
    count = le64(d + z64 + 32);
    offset = le64(d + z64 + 48);
  }
  std::vector<RawEntry> out;
  uint64_t p = offset;
  // A false count cannot make this run on: each round needs 46 more bytes of data, and the vector
  // grows only with records really found.
  for (uint64_t i = 0; i < count; ++i) {
    if (p > n || n - p < 46 || le32(d + p) != 0x02014b50u) return std::nullopt;
    const uint32_t flags = le16(d + p + 8), name_len = le16(d + p + 28), extra_len = le16(d + p + 30),
                   comment_len = le16(d + p + 32);
    if (n - p - 46 < static_cast<uint64_t>(name_len) + extra_len + comment_len) return std::nullopt;
    RawEntry e;
    e.name.assign(zip.substr(p + 46, name_len));
    e.utf8_flag = (flags & 0x0800) != 0;
    std::string_view extra = zip.substr(p + 46 + name_len, extra_len);
    // Extra fields are a two-byte id, a two-byte length and the data. A field longer than what is
    // left ends the scan but keeps the record.
    while (extra.size() >= 4) {
      const auto* x = reinterpret_cast<const unsigned char*>(extra.data());
      const uint32_t id = le16(x), len = le16(x + 2);
      if (extra.size() - 4 < len) break;
      // The data is a version byte, the CRC of the plain name, then the UTF-8 name, so a length of
      // 12 leaves 7 bytes of name. A CRC that differs means the plain name was changed after the
      // field was written, and the field is ignored.
      if (id == 0x7075 && len >= 5 && x[4] == 1 && le32(x + 5) == crc32(e.name))
        e.unicode_path = std::string(extra.substr(9, len - 5));
      extra.remove_prefix(4 + len);
    }
    out.push_back(std::move(e));
    p += 46 + name_len + extra_len + comment_len;
  }
  return out;
}

// Only the text before the first dot counts, without case or trailing blanks: "nul .txt" and
// "com1.log" match, "COM10" does not.
bool windows_device(std::string_view part) {
  std::string base(part.substr(0, part.find('.')));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!base.empty() && (base.back() == ' ')) base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' &&
         base[3] <= '9';
}

// Discarding closes the archive without writing and also releases the source it took over.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

// Resolves "." and ".." by text alone: "a/./b/../c" gives {"a", "c"}, while "a/../../b" is refused
// because the second ".." has nothing to remove. folder is set even when the name is refused.
std::optional<std::vector<std::string>> enclosed_name(std::string_view name, bool& folder) {
  folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
  if (name.empty() || name.find('\0') != std::string_view::npos || !text::is_valid_utf8(name))
    return std::nullopt;
  if (name.front() == '/' || name.front() == '\\') return std::nullopt;  // root, UNC, "\\?\"
  if (name.find(':') != std::string_view::npos) return std::nullopt;     // drives and streams
  std::vector<std::string> parts;
  size_t start = 0;
  // "<=" lets the part after the last separator be seen; for "dist/" it is empty and skipped.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    if (part.back() == '.' || part.back() == ' ' || windows_device(part)) return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::optional<std::string> extract_zip(std::string_view archive, const std::filesystem::path& destination,
                                       const ExtractLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads it in place, so archive must stay alive
  // as long as za.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!source) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
  }
  std::unique_ptr<zip_t, ZipCloser> za(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!za) {
    // A failed open does not take over the source, so it is freed here; after a successful one the
    // archive owns it.
    zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (count < 0) return zip_text(ZIP_ER_INCONS);
  if (static_cast<uint64_t>(count) > limits.max_entries) return std::string("Package has too many entries");
  auto raw = read_central_directory(archive);
  // Names are looked up by libzip's index below, so differing counts could pair a name with
  // another entry's data.
  if (!raw || raw->size() != static_cast<uint64_t>(count)) return zip_text(ZIP_ER_INCONS);

  std::string writer_error;
  auto writer = open_package_writer(destination, writer_error);
  if (!writer) return writer_error;
  // Summed over all entries, so the limit holds for the package as a whole.
  uint64_t unpacked = 0;
  std::vector<char> buffer(64 * 1024);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0)
      return std::string(zip_strerror(za.get()));
    // libzip would inflate bzip2, xz and more, and ask for a password; a package uses neither.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return zip_text(ZIP_ER_NOPASSWD);
    // This and the checks around it come before the name is judged, so an entry that would be
    // skipped for its name still fails the package if it cannot be read.
    if (!(st.valid & ZIP_STAT_COMP_METHOD) ||
        (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
      return zip_text(ZIP_ER_COMPNOTSUPP);
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file) return std::string(zip_strerror(za.get()));

    const RawEntry& r = (*raw)[static_cast<size_t>(i)];
    std::optional<std::string> name;
    if (r.name.find('\0') == std::string::npos) {
      if (r.unicode_path) {
        name = r.unicode_path;  // the name libzip itself would use; it meets the same rules
      } else if (r.utf8_flag) {
        name = r.name;
      } else {
        // Without the UTF-8 flag a name is taken as code page 437 and converted: the byte 0x82
        // becomes "é".
        const char* decoded = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT);
        if (decoded) name = decoded;
      }
    }
    bool folder = false;
    auto parts = name ? enclosed_name(*name, folder) : std::nullopt;
    // An unusable name drops this entry only; the rest of the package is still unpacked.
    if (!parts) continue;
    if (folder) {
      if (auto failed = writer->make_folder(*parts)) return failed;
      continue;
    }
    std::string open_error;
    auto out = writer->create_file(*parts, open_error);
    if (!out) return open_error;
    for (;;) {
      // libzip compares the entry's CRC when it reaches the end, so damaged data shows up as a
      // negative result after its bytes were written.
      const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
      if (got < 0) return std::string(zip_file_strerror(file.get()));
      if (got == 0) break;
      unpacked += static_cast<uint64_t>(got);
      // Tested before the write, so no more than the limit reaches the disk; exactly the limit
      // still passes.
      if (unpacked > limits.max_unpacked) return std::string("Package unpacks too large");
      if (auto failed = out->write(std::string_view(buffer.data(), static_cast<size_t>(got)))) return failed;
    }
    // Closed explicitly because the destructor could not report a late write error.
    if (auto failed = out->close()) return failed;
  }
  return std::nullopt;
}

}  // namespace wm::addons
