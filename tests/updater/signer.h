// A signing key made for one test, writing keys and signatures in the release tool's text form.
#pragma once

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "updater/update_feed.h"
#include "updater/update_signature.h"

namespace wm::testing {

// The release the tests' signatures are made for, unless a test names another.
inline wm::shell::ReleaseBinding test_release() { return {"1.0.13", wm::shell::update_platform_key()}; }

// The trusted comment the release signing writes for a release.
inline std::string trusted_comment(const wm::shell::ReleaseBinding& release = test_release()) {
  return "timestamp:1767139200\tversion:" + release.version + " platform:" + release.platform;
}

inline std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

struct TestKey {
  TestKey() {
    if (sodium_init() < 0) abort();
    crypto_sign_keypair(public_key.data(), secret_key.data());
    randombytes_buf(id.data(), id.size());
  }

  std::string record(std::string_view tag) const {
    return std::string(tag) + std::string(reinterpret_cast<const char*>(id.data()), id.size());
  }

  // The public key setting: base64 of its two-line text.
  std::string setting() const {
    const std::string text =
        "untrusted comment: test public key\n" +
        to_base64(record("Ed") +
                  std::string(reinterpret_cast<const char*>(public_key.data()), public_key.size())) +
        "\n";
    return to_base64(text);
  }

  std::string raw_sign(std::string_view data) const {
    std::string sig(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.data()), data.size(), secret_key.data());
    return sig;
  }

  // The four lines of a signature of `data`, before the outer base64.
  struct Parts {
    std::string tag = "Ed";
    std::string untrusted = "untrusted comment: signature from the test key";
    std::string trusted = trusted_comment();
    std::string signature_line, global_line;
  };
  Parts parts(std::string_view data, std::string trusted = trusted_comment()) const {
    Parts p;
    p.trusted = std::move(trusted);
    const std::string sig = raw_sign(data);
    p.signature_line = to_base64(record(p.tag) + sig);
    p.global_line = to_base64(raw_sign(sig + p.trusted));
    return p;
  }
  static std::string join(const Parts& p, const std::string& trusted_override = {}) {
    return to_base64(p.untrusted + "\n" + p.signature_line + "\ntrusted comment: " +
                     (trusted_override.empty() ? p.trusted : trusted_override) + "\n" + p.global_line + "\n");
  }
  std::string sign(std::string_view data, std::string trusted = trusted_comment()) const {
    return join(parts(data, std::move(trusted)));
  }

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
  std::array<unsigned char, 8> id{};
};

}  // namespace wm::testing
