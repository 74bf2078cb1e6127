#include "windows/window_bounds.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace wm {
namespace {

using json = nlohmann::json;

enum Field { X, Y, Width, Height, FieldCount };

std::optional<Field> field_named(const std::string& key) {
  if (key == "x") return X;
  if (key == "y") return Y;
  if (key == "width") return Width;
  if (key == "height") return Height;
  return std::nullopt;
}

bool in_range(Field field, int64_t v) {
  if (field == X || field == Y)
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  return v >= 0 && v <= static_cast<int64_t>(std::numeric_limits<uint32_t>::max());
}

// A streaming reader, because a parsed document no longer tells whether a key came twice.
class BoundsReader : public nlohmann::json_sax<json> {
 public:
  bool null() override { return scalar(false, 0); }
  bool boolean(bool) override { return scalar(false, 0); }
  bool number_integer(number_integer_t v) override { return scalar(true, v); }
  bool number_unsigned(number_unsigned_t v) override {
    if (v > static_cast<number_unsigned_t>(std::numeric_limits<int64_t>::max())) return scalar(false, 0);
    return scalar(true, static_cast<int64_t>(v));
  }
  bool number_float(number_float_t, const string_t&) override { return scalar(false, 0); }
  bool string(string_t&) override { return scalar(false, 0); }
  bool binary(binary_t&) override { return scalar(false, 0); }

  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (depth_ != 1) return true;
    if (!keys_.insert(name).second) return false;
    current_ = field_named(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  std::optional<WindowBounds> result() const {
    for (const auto& v : values_)
      if (!v) return std::nullopt;
    return WindowBounds{static_cast<int32_t>(*values_[X]), static_cast<int32_t>(*values_[Y]),
                        static_cast<uint32_t>(*values_[Width]), static_cast<uint32_t>(*values_[Height])};
  }

 private:
  // The field that the next value at the top level fills, if any.
  std::optional<Field> target() {
    if (!top_is_array_) return current_;
    if (index_ >= FieldCount) return std::nullopt;
    return static_cast<Field>(index_);
  }

  bool element_allowed() const { return !top_is_array_ || index_ < FieldCount; }

  bool scalar(bool integer, int64_t v) {
    if (depth_ == 0) return false;  // a bare value is no record
    if (depth_ > 1) return true;    // inside an ignored member
    if (!element_allowed()) return false;
    auto field = target();
    ++index_;
    current_.reset();
    if (!field) return true;
    if (!integer || !in_range(*field, v)) return false;
    values_[*field] = v;
    return true;
  }

  bool open(bool array) {
    if (depth_ == 0) {
      top_is_array_ = array;
    } else if (depth_ == 1) {
      if (!element_allowed() || target()) return false;  // a field's value must be a number
      ++index_;
      current_.reset();
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == 0 && top_is_array_ && index_ != FieldCount) return false;
    return true;
  }

  int depth_ = 0;
  bool top_is_array_ = false;
  std::size_t index_ = 0;
  std::optional<Field> current_;
  std::set<std::string> keys_;
  std::array<std::optional<int64_t>, FieldCount> values_{};
};

}  // namespace

std::optional<WindowBounds> parse_window_bounds(std::string_view text) {
  BoundsReader reader;
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (!ok) return std::nullopt;
  return reader.result();
}

bool overlaps(int64_t x, int64_t y, int64_t width, int64_t height, const shell::Rect& area) {
  const int64_t ax = area.position.x, ay = area.position.y;
  const int64_t aw = area.size.width, ah = area.size.height;
  return x + width > ax && x < ax + aw && y + height > ay && y < ay + ah;
}

bool on_any_monitor(int64_t x, int64_t y, int64_t width, int64_t height,
                    const std::vector<shell::Monitor>& monitors) {
  return std::any_of(monitors.begin(), monitors.end(),
                     [&](const shell::Monitor& m) { return overlaps(x, y, width, height, m.rect); });
}

std::vector<BoundsStep> restore_steps(const WindowBounds& bounds,
                                      const std::optional<std::vector<shell::Monitor>>& monitors) {
  if (bounds.width < kMinRestoredExtent || bounds.height < kMinRestoredExtent) return {};
  const bool on_screen =
      monitors && on_any_monitor(bounds.x, bounds.y, bounds.width, bounds.height, *monitors);
  const BoundsStep size{BoundsStep::SetSize, {bounds.width, bounds.height}, {}};
  const BoundsStep position{BoundsStep::SetPosition, {}, {bounds.x, bounds.y}};
  std::vector<BoundsStep> steps;
  for (int round = 0; round < 2; ++round) {
    steps.push_back(size);
    if (on_screen) steps.push_back(position);
  }
  return steps;
}

int32_t clamp_to_i32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::optional<Fit> fit_into_work_area(shell::Position outer_position, shell::Size outer_size,
                                      const shell::Rect& work_area) {
  const shell::Size& wa = work_area.size;
  if (outer_size.width <= wa.width && outer_size.height <= wa.height) return std::nullopt;
  const shell::Size size{std::min(outer_size.width, wa.width), std::min(outer_size.height, wa.height)};
  const int64_t wx = work_area.position.x, wy = work_area.position.y;
  // The new extent never exceeds the work area's, so each range is well formed.
  const int64_t x = std::clamp<int64_t>(outer_position.x, wx, wx + wa.width - size.width);
  const int64_t y = std::clamp<int64_t>(outer_position.y, wy, wy + wa.height - size.height);
  return Fit{size, {clamp_to_i32(x), clamp_to_i32(y)}};
}

}  // namespace wm
