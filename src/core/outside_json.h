// The one reader for JSON that comes from outside the program: the network, files, the
// clipboard, child processes and JSON texts a page hands over as data.
//
// Everything the host builds from such a document is later copied, compared and written out by
// recursive code, so nesting is capped here, at the depth a page's message may have; a document
// past the cap never becomes a value. Records whose meaning changes with a repeated key (a second
// "id" or "token") can ask for repeated keys to be refused as well.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace wm {

// How deeply an outside document may nest arrays and objects, the outermost one counted.
inline constexpr std::size_t kMaxOutsideJsonDepth = 256;

struct OutsideJsonOptions {
  // Refuse an object that names one key twice ("a key appears twice in one object").
  bool refuse_repeated_keys = false;
  // Read a number too large for a double (1e400) as null, which every reader of a field takes
  // for "not a number", instead of refusing the whole document for it.
  bool overflowing_numbers_as_null = false;
};

template <class Json>
struct BasicOutsideJson {
  std::optional<Json> value;  // the document, when it was read
  std::string error;          // why it was not: the parser's text, or one of the limits above

  explicit operator bool() const { return value.has_value(); }
};

using OutsideJson = BasicOutsideJson<nlohmann::json>;
using OutsideOrderedJson = BasicOutsideJson<nlohmann::ordered_json>;

// Reads one whole document. Fails for malformed text, for nesting past kMaxOutsideJsonDepth
// ("nested deeper than 256 levels") and, when asked, for a repeated key.
OutsideJson parse_outside_json(std::string_view text, OutsideJsonOptions options = {});

// The same, keeping each object's keys in the order they came (for records whose key order is
// part of what the program writes back).
OutsideOrderedJson parse_outside_ordered_json(std::string_view text, OutsideJsonOptions options = {});

// The text with each number too large for a double written as null, or nullopt when it has
// none. Strings are left as they are; a number too small for a double is left to the parser,
// which reads it as 0.
std::optional<std::string> overflowing_numbers_as_null(std::string_view text);

}  // namespace wm
