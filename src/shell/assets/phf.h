// The keyed hash and slot rule of the packed asset tables. The packer and the program must agree
// on both byte for byte, so they live in one header that both compile.
#pragma once

#include <cstdint>
#include <string_view>

namespace wm::shell::assets {

// A 64-bit FNV-1a pass over the key, seeded, then a splitmix64 finaliser so that the high and
// low halves are independent enough to serve as separate hash functions.
constexpr uint64_t key_hash(std::string_view key, uint64_t seed) {
  uint64_t h = 0xcbf29ce484222325ull ^ seed;
  for (char c : key) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  h += 0x9e3779b97f4a7c15ull;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

struct KeyHashes {
  uint32_t group;  // which displacement pair applies
  uint32_t f1;
  uint32_t f2;
};

constexpr KeyHashes split_hash(uint64_t h, uint32_t groups) {
  const auto lo = static_cast<uint32_t>(h);
  const auto hi = static_cast<uint32_t>(h >> 32);
  return {hi % groups, lo, (lo >> 16) | (hi << 16)};
}

// Slot of a key in a table of n entries, given its group's displacement pair (d1, d2).
constexpr uint32_t slot_of(const KeyHashes& k, uint32_t d1, uint32_t d2, uint32_t n) {
  const uint64_t v = static_cast<uint64_t>(d2) + static_cast<uint64_t>(k.f1) * d1 + k.f2;
  return static_cast<uint32_t>(v % n);
}

}  // namespace wm::shell::assets
