#include "core/outside_json.h"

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

template <class Json>
BasicOutsideJson<Json> parse_with_limits(std::string_view text, OutsideJsonOptions options) {
  BasicOutsideJson<Json> out;
  LimitChecker<Json> checker(options.refuse_repeated_keys);
  if (!Json::sax_parse(text.begin(), text.end(), &checker) || !checker.problem.empty()) {
    out.error = checker.problem.empty() ? "the text is not JSON" : checker.problem;
    return out;
  }
  try {
    out.value = Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace

OutsideJson parse_outside_json(std::string_view text, OutsideJsonOptions options) {
  return parse_with_limits<nlohmann::json>(text, options);
}

OutsideOrderedJson parse_outside_ordered_json(std::string_view text, OutsideJsonOptions options) {
  return parse_with_limits<nlohmann::ordered_json>(text, options);
}

}  // namespace wm
