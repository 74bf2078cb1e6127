// Detached Ed25519 signatures of update files, in the release signing tool's text form.
//
// The public key setting is the base64 of two lines: a comment, then the base64 of the key
// record ("Ed", an 8-byte key id, the 32-byte public key). A signature is the base64 of four
// lines: "untrusted comment: ...", the base64 of "Ed" + key id + the 64-byte signature of the
// file, "trusted comment: <text>", and the base64 of a 64-byte signature of the file's
// signature followed by <text>, so that the trusted comment cannot be changed either.
//
// The trusted comment binds the file to one release: the release signing writes
// "version:<version> platform:<platform key>" into it (fields apart by blanks or tabs; others,
// such as a time stamp, may stand beside them). A file the key once signed therefore cannot be
// served again as another version (an old release as a new one) or for another platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wm::shell {

// The release a signature must name: the feed's version (without a leading "v") and this
// build's platform key.
struct ReleaseBinding {
  std::string version;
  std::string platform;
};

// Nothing when `data` is signed by the key for that release; otherwise why not.
std::optional<std::string> verify_update_signature(std::string_view data, std::string_view signature_base64,
                                                   std::string_view public_key_base64,
                                                   const ReleaseBinding& release);

}  // namespace wm::shell
