// Writes the program's icon file for the Windows resources: the window icon the program draws
// for itself, at the six sizes the icon group carries, each image stored as PNG. Runs on the
// build machine while the Windows tree is built.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "shell/app_config.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_icon <out.ico>\n", stderr);
    return 2;
  }
  const uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
  std::vector<std::vector<uint8_t>> images;
  for (uint32_t size : sizes) images.push_back(wm::shell::make_window_icon_png(size));

  std::vector<uint8_t> ico;
  put16(ico, 0);  // reserved
  put16(ico, 1);  // an icon file
  put16(ico, static_cast<uint32_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // A side of 256 is written as 0: the field is one byte.
    ico.push_back(static_cast<uint8_t>(sizes[i] & 0xFF));
    ico.push_back(static_cast<uint8_t>(sizes[i] & 0xFF));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    put16(ico, 1);   // planes
    put16(ico, 32);  // bits per pixel
    put32(ico, static_cast<uint32_t>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  return out.good() ? 0 : 1;
}
