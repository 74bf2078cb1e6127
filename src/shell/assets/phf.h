// The keyed hash and slot rule of the packed asset tables. The packer and the program must agree
// on both byte for byte, so they live in one header that both compile.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace wm::shell::assets {

// A multiply-and-rotate hash over eight bytes at a time (asset keys are 10 to 60 bytes, so a
// byte-wise hash would cost more than the rest of the look-up).
inline uint64_t key_hash(std::string_view key, uint64_t seed) {
  constexpr uint64_t m = 0xc6a4a7935bd1e995ull;
  uint64_t h = seed ^ (key.size() * m);
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t k;
    std::memcpy(&k, key.data() + i, 8);
    k *= m;
    k ^= k >> 47;
    k *= m;
    h = (h ^ k) * m;
  }
  if (i < key.size()) {
    uint64_t t = 0;
    for (size_t j = key.size(); j > i; --j) t = (t << 8) | static_cast<uint8_t>(key[j - 1]);
    h = (h ^ t) * m;
  }
  h ^= h >> 47;
  h *= m;
  return h ^ (h >> 47);
}

// Maps x onto [0, n) with a multiply instead of a division.
constexpr uint32_t reduce(uint32_t x, uint32_t n) {
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * n) >> 32);
}

struct KeyHashes {
  uint32_t group;  // which displacement pair applies
  uint32_t f1;
  uint32_t f2;
};

constexpr KeyHashes split_hash(uint64_t h, uint32_t groups) {
  const auto lo = static_cast<uint32_t>(h);
  const auto hi = static_cast<uint32_t>(h >> 32);
  return {reduce(hi, groups), lo, (lo >> 16) | (hi << 16)};
}

// Slot of a key in a table of n entries, given its group's displacement pair (d1, d2). A true
// remainder here: consecutive d2 must land on different slots, which a multiply-shift does not
// do.
constexpr uint32_t slot_of(const KeyHashes& k, uint32_t d1, uint32_t d2, uint32_t n) {
  return (d2 + k.f1 * d1 + k.f2) % n;
}

}  // namespace wm::shell::assets
