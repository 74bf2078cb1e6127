/*
 * Holds one game token behind a mutex and hands it out only to the session whose fingerprint it
 * carries. A caller reads generation(), fetches, then passes that number to store(), which refuses
 * the record if forget() ran in between.
 */
#include "account/access_cache.h"

#include <sodium.h>

#include <cstdint>
#include <stdexcept>

namespace wm::account {

SessionFingerprint session_fingerprint(std::string_view session_token) {
  // Made once, on the first call; if this throws, the key stays unset and the next call tries
  // again.
  static const std::array<unsigned char, crypto_generichash_KEYBYTES> key = [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::array<unsigned char, crypto_generichash_KEYBYTES> k{};
    randombytes_buf(k.data(), k.size());
    return k;
  }();
  SessionFingerprint out{};
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(session_token.data()),
                     session_token.size(), key.data(), key.size());
  return out;
}

PoeAccessCache::Lookup PoeAccessCache::find(const SessionFingerprint& session, uint64_t now) {
  std::lock_guard lock(mutex_);
  Lookup found;
  // The UINT64_MAX test keeps the sum from wrapping; such a record counts as fresh. One fetched at
  // 1000 serves up to 22599.
  if (record_ && record_->session == session &&
      (record_->fetched_at > UINT64_MAX - kPoeAccessLifetime ||
       now < record_->fetched_at + kPoeAccessLifetime))
    found.fresh = *record_;
  return found;
}

uint64_t PoeAccessCache::generation() {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool PoeAccessCache::store(uint64_t generation, CachedPoeAccess record) {
  std::lock_guard lock(mutex_);
  if (generation != generation_) return false;
  record_ = std::move(record);
  return true;
}

void PoeAccessCache::forget() {
  std::lock_guard lock(mutex_);
  record_.reset();
  ++generation_;
}

PoeAccessCache& POE_ACCESS() {
  // Never destroyed: a command may still use it while the process exits.
  static auto* cache = new PoeAccessCache;
  return *cache;
}

}  // namespace wm::account
