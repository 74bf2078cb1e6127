// Detached Ed25519 signatures of update files, in the release signing tool's text form.
//
// The public key setting is the base64 of two lines: a comment, then the base64 of the key
// record ("Ed", an 8-byte key id, the 32-byte public key). A signature is the base64 of four
// lines: "untrusted comment: ...", the base64 of "Ed" + key id + the 64-byte signature of the
// file, "trusted comment: <text>", and the base64 of a 64-byte signature of the file's
// signature followed by <text>, so that the trusted comment cannot be changed either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wm::shell {

// Nothing when `data` is signed by the key; otherwise why not.
std::optional<std::string> verify_update_signature(std::string_view data, std::string_view signature_base64,
                                                   std::string_view public_key_base64);

}  // namespace wm::shell
