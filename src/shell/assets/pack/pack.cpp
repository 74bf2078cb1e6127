// Packs a folder of front-end files into a table that is compiled into the program: one brotli
// stream per file in a blob that the assembler pulls in with .incbin, and a generated source
// file with the keys, the stream offsets and a perfect hash over the keys.
//
//   wickmere_pack --name NAME --out DIR (--root FOLDER | --placeholder)
//
// writes DIR/NAME_blob.bin, DIR/NAME_blob.S and DIR/NAME_table.cpp, which defines
// wm::shell::assets::NAME_set().
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/assets/phf.h"

namespace fs = std::filesystem;
using wm::shell::assets::key_hash;
using wm::shell::assets::KeyHashes;
using wm::shell::assets::slot_of;
using wm::shell::assets::split_hash;

namespace {

struct File {
  std::string key;
  std::string data;
  std::string stream;
};

constexpr const char* kPlaceholderPage =
    "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Wickmere</title></head>\n"
    "<body style=\"font-family: sans-serif; background: #1a1614; color: #f8f1e5\">\n"
    "<p>This Wickmere was built without its front end. Build the front end (web/) first, then "
    "build the program again.</p>\n</body>\n</html>\n";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes only when the content differs, so that an unchanged table is not recompiled.
void write_if_changed(const fs::path& p, const std::string& content) {
  std::error_code ec;
  if (fs::exists(p, ec)) {
    try {
      if (read_file(p) == content) return;
    } catch (const std::exception&) {
    }
  }
  const fs::path tmp = p.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
}

bool ends_with(const std::string& s, const char* suffix) {
  const std::string t(suffix);
  return s.size() >= t.size() && std::equal(t.rbegin(), t.rend(), s.rbegin(), [](char a, char b) {
           return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
         });
}

// Already-compressed kinds gain nothing from the slow settings.
bool is_compressed_kind(const std::string& key) {
  for (const char* ext : {".jpg", ".jpeg", ".png", ".webp", ".gif", ".avif", ".woff", ".woff2", ".ico"}) {
    if (ends_with(key, ext)) return true;
  }
  return false;
}

std::string compress(const File& f) {
  const bool binary = is_compressed_kind(f.key);
  const int quality = binary ? 2 : BROTLI_MAX_QUALITY;
  const int window = f.data.size() > (4u << 20) ? BROTLI_MAX_WINDOW_BITS : BROTLI_DEFAULT_WINDOW;
  size_t size = BrotliEncoderMaxCompressedSize(f.data.size());
  if (size == 0) size = f.data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, window, binary ? BROTLI_MODE_GENERIC : BROTLI_MODE_TEXT, f.data.size(),
                             reinterpret_cast<const uint8_t*>(f.data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli failed on " + f.key);
  }
  out.resize(size);
  return out;
}

void compress_all(std::vector<File>& files) {
  // Largest first, so that the slowest streams do not start last.
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return files[a].data.size() > files[b].data.size(); });
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    for (size_t k; (k = next++) < order.size();) {
      const size_t i = order[k];
      try {
        files[i].stream = compress(files[i]);
      } catch (...) {
        std::lock_guard lock(failure_lock);
        failure = std::current_exception();
      }
    }
  };
  const unsigned n = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < n; ++i) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

struct Hash {
  uint64_t seed = 0;
  uint32_t groups = 0;
  std::vector<uint32_t> displacements;  // d1, d2 per group
  std::vector<uint32_t> slot_of_file;
};

// Hash and displace: keys fall into groups of about five; the largest groups are placed first,
// each with the first displacement pair that puts all its keys into free, distinct slots.
bool try_seed(const std::vector<File>& files, uint64_t seed, Hash& out) {
  const auto n = static_cast<uint32_t>(files.size());
  const uint32_t groups = std::max<uint32_t>(1, (n + 4) / 5);
  std::vector<KeyHashes> hashes(n);
  std::vector<std::vector<uint32_t>> members(groups);
  for (uint32_t i = 0; i < n; ++i) {
    hashes[i] = split_hash(key_hash(files[i].key, seed), groups);
    members[hashes[i].group].push_back(i);
  }
  std::vector<uint32_t> order(groups);
  for (uint32_t g = 0; g < groups; ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return members[a].size() > members[b].size(); });

  std::vector<bool> taken(n, false);
  out.displacements.assign(2 * static_cast<size_t>(groups), 0);
  out.slot_of_file.assign(n, 0);
  std::vector<uint32_t> slots;
  for (uint32_t g : order) {
    if (members[g].empty()) break;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        slots.clear();
        bool fits = true;
        for (uint32_t i : members[g]) {
          const uint32_t s = slot_of(hashes[i], d1, d2, n);
          if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
            fits = false;
            break;
          }
          slots.push_back(s);
        }
        if (!fits) continue;
        for (size_t k = 0; k < slots.size(); ++k) {
          taken[slots[k]] = true;
          out.slot_of_file[members[g][k]] = slots[k];
        }
        out.displacements[2 * g] = d1;
        out.displacements[2 * g + 1] = d2;
        placed = true;
      }
    }
    if (!placed) return false;
  }
  out.seed = seed;
  out.groups = groups;
  return true;
}

Hash build_hash(const std::vector<File>& files) {
  Hash h;
  for (uint64_t seed = 0; seed < 64; ++seed) {
    if (try_seed(files, seed * 0x9e3779b97f4a7c15ull, h)) return h;
  }
  throw std::runtime_error("no perfect hash found for the asset keys");
}

// Octal escapes cannot swallow the characters after them, unlike \x.
std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string assembler_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::vector<File> collect(const fs::path& root) {
  std::vector<File> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    File f;
    f.key = "/" + fs::relative(entry.path(), root).generic_string();
    f.data = read_file(entry.path());
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  return files;
}

void write_outputs(std::vector<File>& files, const std::string& name, const fs::path& out_dir) {
  const Hash hash = build_hash(files);
  const uint32_t n = static_cast<uint32_t>(files.size());

  std::string blob;
  std::vector<uint64_t> offsets(n);
  for (uint32_t i = 0; i < n; ++i) {
    offsets[i] = blob.size();
    blob += files[i].stream;
  }
  std::vector<uint32_t> file_at_slot(n);
  for (uint32_t i = 0; i < n; ++i) file_at_slot[hash.slot_of_file[i]] = i;

  const std::string symbol = "wm_assets_" + name + "_blob";
  const fs::path blob_path = fs::absolute(out_dir / (name + "_blob.bin"));
  write_if_changed(blob_path, blob);

  std::ostringstream s;
  s << "// Generated by wickmere_pack. Do not edit.\n"
    << "  .section .rodata." << symbol << ",\"a\"\n"
    << "  .globl " << symbol << "\n"
    << "  .type " << symbol << ", @object\n"
    << "  .balign 16\n"
    << symbol << ":\n"
    << "  .incbin " << assembler_string(blob_path.string()) << "\n"
    << "  .byte 0\n"
    << "  .size " << symbol << ", . - " << symbol << "\n"
    << "  .section .note.GNU-stack,\"\",@progbits\n";
  write_if_changed(out_dir / (name + "_blob.S"), s.str());

  std::ostringstream t;
  t << "// Generated by wickmere_pack. Do not edit.\n"
    << "#include \"shell/assets/packed_set.h\"\n\n"
    << "extern \"C\" const uint8_t " << symbol << "[];\n\n"
    << "namespace wm::shell::assets {\nnamespace {\n\n"
    << "// key, key size, stored size, offset, file size\n"
    << "constexpr PackedEntry kEntries[] = {\n";
  for (uint32_t slot = 0; slot < n; ++slot) {
    const File& f = files[file_at_slot[slot]];
    t << "    {" << c_string(f.key) << ", " << f.key.size() << "u, " << f.stream.size() << "u, "
      << offsets[file_at_slot[slot]] << "u, " << f.data.size() << "u},\n";
  }
  t << "};\n\nconstexpr uint32_t kDisplacements[] = {";
  for (size_t i = 0; i < hash.displacements.size(); ++i)
    t << (i % 12 ? " " : "\n    ") << hash.displacements[i] << "u,";
  t << "\n};\n\n}  // namespace\n\n"
    << "const PackedSet& " << name << "_set() {\n"
    << "  static const PackedSet set{kEntries, " << n << "u, kDisplacements, " << hash.groups << "u, "
    << hash.seed << "ull, " << symbol << "};\n"
    << "  return set;\n}\n\n}  // namespace wm::shell::assets\n";
  write_if_changed(out_dir / (name + "_table.cpp"), t.str());

  uint64_t total = 0;
  for (const File& f : files) total += f.data.size();
  std::cout << "packed " << n << " files, " << total << " bytes into " << blob.size() << " bytes (" << name
            << ")\n";
}

int usage() {
  std::cerr << "usage: wickmere_pack --name NAME --out DIR (--root FOLDER | --placeholder)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name, out, root;
  bool placeholder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--placeholder") {
      placeholder = true;
    } else if (i + 1 < argc && a == "--name") {
      name = argv[++i];
    } else if (i + 1 < argc && a == "--out") {
      out = argv[++i];
    } else if (i + 1 < argc && a == "--root") {
      root = argv[++i];
    } else {
      return usage();
    }
  }
  if (name.empty() || out.empty() || (root.empty() == !placeholder)) return usage();
  try {
    std::vector<File> files;
    if (!placeholder) files = collect(root);
    if (files.empty()) {
      if (!placeholder) std::cerr << "wickmere_pack: " << root << " holds no files; packing a placeholder\n";
      files.push_back({"/index.html", kPlaceholderPage, {}});
    }
    compress_all(files);
    fs::create_directories(out);
    write_outputs(files, name, out);
  } catch (const std::exception& e) {
    std::cerr << "wickmere_pack: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
