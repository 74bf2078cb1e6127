// Names for the cases of parameterised suites, so that a case is named by what it tests and
// keeps its name from one build to the next (the default is a dump of the parameter's bytes).
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <string_view>

namespace wm::testing {

using SeenNames = std::map<std::string, int>;

// Letters and digits are kept, every other run of characters becomes one '_'; a name already
// given in the same suite (`seen`) gets _2, _3 and so on. Long texts are cut.
inline std::string case_name(SeenNames& seen, std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c))
      out += static_cast<char>(c);
    else if (!out.empty() && out.back() != '_')
      out += '_';
    if (out.size() >= 48) break;
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  if (out.empty()) out = "empty";
  const int n = ++seen[out];
  return n == 1 ? out : out + "_" + std::to_string(n);
}

}  // namespace wm::testing

// A name generator for INSTANTIATE_TEST_SUITE_P from an expression over `p`, the parameter.
#define WM_CASE_NAME(expr)                                    \
  [](const auto& info) {                                      \
    static ::wm::testing::SeenNames seen;                     \
    [[maybe_unused]] const auto& p = info.param;              \
    return ::wm::testing::case_name(seen, std::string(expr)); \
  }
