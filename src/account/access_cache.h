// POE_ACCESS: the last game access token fetched through the account site, kept in memory for
// six hours so that a game call costs one request to the game interface only.
//
// A record serves only the site session it was fetched under (it keeps a keyed fingerprint of
// that session's token, never the token), and signing in or out empties the cache and starts a
// new generation: a fetch begun before the change stores nothing, so a sign-out during a fetch
// cannot bring the old account's token back.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace wm::account {

inline constexpr uint64_t kPoeAccessLifetime = 21600;  // seconds

using SessionFingerprint = std::array<unsigned char, 32>;

// A keyed BLAKE2b of the site session token, with a key made at random for this process.
SessionFingerprint session_fingerprint(std::string_view session_token);

struct CachedPoeAccess {
  std::string access_token;
  std::string user_agent;
  uint64_t fetched_at = 0;  // Unix seconds; 0 when the clock is set before 1970
  SessionFingerprint session{};
};

class PoeAccessCache {
 public:
  struct Lookup {
    std::optional<CachedPoeAccess> fresh;  // a record of this session younger than its lifetime
  };
  Lookup find(const SessionFingerprint& session, uint64_t now);
  // Read before a fetch, handed back to store().
  uint64_t generation();
  // Keeps the record unless the cache was emptied since `generation` was read.
  bool store(uint64_t generation, CachedPoeAccess record);
  // Empties the cache and starts a new generation (sign-in, sign-out).
  void forget();

 private:
  std::mutex mutex_;
  std::optional<CachedPoeAccess> record_;
  uint64_t generation_ = 0;
};

// The process-wide cache.
PoeAccessCache& POE_ACCESS();

}  // namespace wm::account
