#include "core/outside_json.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <vector>

namespace wm {

namespace {

// A first pass that builds nothing, so that a document past the limits costs no allocation of
// its own and never reaches the recursive parts of the library.
template <class Json>
class LimitChecker : public nlohmann::json_sax<Json> {
  using Base = nlohmann::json_sax<Json>;

 public:
  explicit LimitChecker(bool refuse_repeated_keys) : refuse_repeated_keys_(refuse_repeated_keys) {}

  std::string problem;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(typename Base::number_integer_t) override { return true; }
  bool number_unsigned(typename Base::number_unsigned_t) override { return true; }
  bool number_float(typename Base::number_float_t, const typename Base::string_t&) override { return true; }
  bool string(typename Base::string_t&) override { return true; }
  bool binary(typename Base::binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(typename Base::string_t& name) override {
    if (refuse_repeated_keys_ && !keys_.back().insert(name).second)
      return refuse("a key appears twice in one object");
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return refuse(e.what());
  }

 private:
  bool open() {
    if (depth_ >= kMaxOutsideJsonDepth)
      return refuse("nested deeper than " + std::to_string(kMaxOutsideJsonDepth) + " levels");
    ++depth_;
    if (refuse_repeated_keys_) keys_.emplace_back();  // an array's set stays empty
    return true;
  }
  bool close() {
    --depth_;
    if (refuse_repeated_keys_) keys_.pop_back();
    return true;
  }
  bool refuse(std::string text) {
    if (problem.empty()) problem = std::move(text);
    return false;
  }

  bool refuse_repeated_keys_;
  std::size_t depth_ = 0;
  std::vector<std::set<typename Base::string_t>> keys_;
};

// Whether a number is 1 or more in magnitude, from its digits and exponent alone.
bool at_least_one(std::string_view token) {
  const size_t start = token.starts_with('-') ? 1 : 0;
  size_t point = start;
  while (point < token.size() && token[point] >= '0' && token[point] <= '9') ++point;
  // The power of ten of the first digit that is not 0.
  std::optional<long long> power;
  for (size_t k = start; k < point && !power; ++k)
    if (token[k] != '0') power = static_cast<long long>(point - k) - 1;
  size_t k = point;
  if (k < token.size() && token[k] == '.')
    for (long long place = -1; ++k < token.size() && token[k] >= '0' && token[k] <= '9'; --place)
      if (!power && token[k] != '0') power = place;
  if (!power) return false;
  long long exponent = 0;
  if (k < token.size() && (token[k] == 'e' || token[k] == 'E')) {
    const bool negative = ++k < token.size() && token[k] == '-';
    if (k < token.size() && (token[k] == '-' || token[k] == '+')) ++k;
    for (; k < token.size() && token[k] >= '0' && token[k] <= '9'; ++k)
      exponent = std::min<long long>(exponent * 10 + (token[k] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  return *power + exponent >= 0;
}

bool overflows_double(std::string_view token) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Out of range means too large or too small; only the large ones fail the parser.
  return end == token.data() + token.size() && error == std::errc::result_out_of_range && at_least_one(token);
}

template <class Json>
bool check_limits(std::string_view text, OutsideJsonOptions options, std::string& problem) {
  LimitChecker<Json> checker(options.refuse_repeated_keys);
  if (Json::sax_parse(text.begin(), text.end(), &checker) && checker.problem.empty()) return true;
  problem = checker.problem.empty() ? "the text is not JSON" : checker.problem;
  return false;
}

template <class Json>
BasicOutsideJson<Json> parse_with_limits(std::string_view text, OutsideJsonOptions options) {
  BasicOutsideJson<Json> out;
  std::optional<std::string> rewritten;
  if (!check_limits<Json>(text, options, out.error)) {
    // Read again with such numbers as null, when that is what the caller asked for.
    if (!options.overflowing_numbers_as_null || out.error.find("number overflow") == std::string::npos)
      return out;
    rewritten = overflowing_numbers_as_null(text);
    if (!rewritten) return out;
    text = *rewritten;
    out.error.clear();
    if (!check_limits<Json>(text, options, out.error)) return out;
  }
  try {
    out.value = Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace

std::optional<std::string> overflowing_numbers_as_null(std::string_view text) {
  std::optional<std::string> out;
  size_t copied = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      continue;
    }
    if (c != '-' && (c < '0' || c > '9')) continue;
    size_t end = i;
    while (end < text.size() && std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos)
      ++end;
    if (overflows_double(text.substr(i, end - i))) {
      if (!out) out.emplace();
      out->append(text.substr(copied, i - copied)).append("null");
      copied = end;
    }
    i = end - 1;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

OutsideJson parse_outside_json(std::string_view text, OutsideJsonOptions options) {
  return parse_with_limits<nlohmann::json>(text, options);
}

OutsideOrderedJson parse_outside_ordered_json(std::string_view text, OutsideJsonOptions options) {
  return parse_with_limits<nlohmann::ordered_json>(text, options);
}

}  // namespace wm
