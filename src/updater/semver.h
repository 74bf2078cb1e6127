// Semantic versions as the update feed writes them: MAJOR.MINOR.PATCH, an optional
// pre-release after "-" and build data after "+"; one leading "v" is accepted.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm::shell {

struct SemanticVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty for a release
  std::string build;             // ignored in comparisons

  // Precedence: numbers first; a pre-release is lower than its release; identifiers compare
  // numerically when both are numbers, numbers below words, and a longer list wins a tie.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

// Nothing for text that is not a version (leading zeros, empty identifiers, blanks, ...).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace wm::shell
