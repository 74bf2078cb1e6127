/*
 * Decides whether downloaded bytes were signed by the configured key for the expected release. Key
 * and signature arrive as base64 of a short text whose lines hold base64 again, so both are
 * decoded in two rounds. verify_update_signature checks the file's signature first, then the one
 * over the trusted comment, and check_release reads the comment only after both hold. A failed
 * step gives an error text; nothing means success.
 */
#include "updater/update_signature.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace wm::shell {

namespace {

constexpr std::string_view kAlgorithm = "Ed";  // the one tag accepted: Ed25519 over the file itself
constexpr size_t kKeyIdBytes = 8;

std::optional<std::string> from_base64(std::string_view text) {
  // Room for any input: 56 characters give 45 bytes for the 42 needed, and the extra 3 cover an
  // incomplete last group. With null for the skipped characters and for the end, any stray
  // character fails the decoding.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

// The lines of a text, each without its line end; one final line end is allowed.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  // One line end at the close adds no line, but a second one adds an empty line, which the fixed
  // line counts below refuse.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

const unsigned char* bytes(const std::string& s, size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + at;
}

// Whether a verified trusted comment names the release; nothing when it does.
std::optional<std::string> check_release(std::string_view comment, const ReleaseBinding& release) {
  std::optional<std::string_view> version, platform;
  while (!comment.empty()) {
    const size_t end = std::min(comment.find_first_of(" \t"), comment.size());
    const std::string_view field = comment.substr(0, end);
    // A field that is repeated replaces the earlier one, so the last counts.
    if (field.starts_with("version:")) version = field.substr(8);
    if (field.starts_with("platform:")) platform = field.substr(9);
    // After the last field end + 1 would run past the text, hence the min.
    comment.remove_prefix(std::min(end + 1, comment.size()));
  }
  if (version && version->starts_with('v')) version->remove_prefix(1);
  if (!version) return "the update's signature names no release version";
  // Compared as text, so 1.2.0+5 and 1.2.0 differ here, though they rank as equal versions.
  if (*version != release.version)
    return "the update's signature is for version " + std::string(*version) + ", not " + release.version;
  if (!platform) return "the update's signature names no platform";
  if (*platform != release.platform)
    return "the update's signature is for the platform " + std::string(*platform) + ", not " +
           release.platform;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> verify_update_signature(std::string_view data, std::string_view signature_base64,
                                                   std::string_view public_key_base64,
                                                   const ReleaseBinding& release) {
  // sodium_init returns 1 when it already ran, so only a negative value is a failure.
  if (sodium_init() < 0) return "the signature library could not start";

  auto key_text = from_base64(public_key_base64);
  if (!key_text) return "the update key setting is not base64";
  auto key_lines = lines_of(*key_text);
  if (key_lines.size() != 2) return "the update key setting is not a key text";
  auto key = from_base64(key_lines[1]);
  // The decoded line is 2 + 8 + 32 = 42 bytes: tag, key id and key.
  if (!key || key->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || key->substr(0, 2) != kAlgorithm)
    return "the update key setting is not an Ed25519 key";

  auto text = from_base64(signature_base64);
  if (!text) return "the update's signature is not base64";
  auto lines = lines_of(*text);
  constexpr std::string_view untrusted = "untrusted comment: ", trusted = "trusted comment: ";
  if (lines.size() != 4 || !lines[0].starts_with(untrusted) || !lines[2].starts_with(trusted))
    return "the update's signature is not a signature text";
  auto signature = from_base64(lines[1]);
  auto global = from_base64(lines[3]);
  if (!signature || signature->size() != 2 + kKeyIdBytes + crypto_sign_BYTES)
    return "the update's signature line is not a signature";
  if (!global || global->size() != crypto_sign_BYTES)
    return "the update's trusted comment signature is not a signature";
  if (signature->substr(0, 2) != kAlgorithm)
    return "the update's signature uses an algorithm this program does not accept";
  // The key id is only a label that tells a wrong key from a damaged file; the proof is the
  // verification below.
  if (signature->compare(2, kKeyIdBytes, *key, 2, kKeyIdBytes) != 0)
    return "the update was signed with another key than this program trusts";

  const unsigned char* public_key = bytes(*key, 2 + kKeyIdBytes);
  if (crypto_sign_verify_detached(bytes(*signature, 2 + kKeyIdBytes),
                                  reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                  public_key) != 0)
    return "the update's signature does not match the downloaded file";
  // The comment's signature covers the 64 signature bytes followed by the comment without its
  // prefix, so a comment taken from another file's signature does not verify here.
  std::string signed_comment = signature->substr(2 + kKeyIdBytes);
  signed_comment.append(lines[2].substr(trusted.size()));
  if (crypto_sign_verify_detached(bytes(*global), bytes(signed_comment), signed_comment.size(), public_key) !=
      0)
    return "the update's trusted comment does not match its signature";
  return check_release(lines[2].substr(trusted.size()), release);
}

}  // namespace wm::shell
