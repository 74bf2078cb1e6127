// The main window's saved bounds and the arithmetic that puts a window back on screen. Pure
// functions: no window is touched here, so every rule can be checked against tables.
//
// All overlap and clamp arithmetic is done in 64 bits: a signed 32-bit edge plus an unsigned
// 32-bit extent does not fit in either type.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/app.h"

namespace wm {

// Stored as JSON text under the settings key below by the main page; physical pixels.
struct WindowBounds {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const WindowBounds&) const = default;
};

inline constexpr const char* kWindowBoundsKey = "TALLOWMARK_WINDOW_BOUNDS_V1";

// Saved bounds narrower or lower than this are not restored at all.
inline constexpr uint32_t kMinRestoredExtent = 200;

// Reads {"x":..,"y":..,"width":..,"height":..} or [x, y, width, height]. All four are required
// and must be integers of their field's type; other keys are ignored; a key given twice, a
// fraction, a text, a negative width or a value out of range makes the record invalid.
std::optional<WindowBounds> parse_window_bounds(std::string_view text);

// Whether the rectangle at (x, y) with the given extent overlaps the rectangle `area`; the
// edges are compared strictly, so touching is not overlapping.
bool overlaps(int64_t x, int64_t y, int64_t width, int64_t height, const shell::Rect& area);

// Whether the rectangle overlaps the full rectangle of at least one monitor.
bool on_any_monitor(int64_t x, int64_t y, int64_t width, int64_t height,
                    const std::vector<shell::Monitor>& monitors);

// One window operation of the restore sequence.
struct BoundsStep {
  enum Kind { SetSize, SetPosition } kind;
  shell::Size size{};
  shell::Position position{};
  bool operator==(const BoundsStep& o) const {
    return kind == o.kind && size.width == o.size.width && size.height == o.size.height &&
           position.x == o.position.x && position.y == o.position.y;
  }
};

// The operations that put saved bounds back: size then position, twice (the second round
// settles a window that changed monitor, and with it scale, on the first move). Only the size
// when the rectangle is off screen or the monitors are unknown; nothing for small records.
std::vector<BoundsStep> restore_steps(const WindowBounds& bounds,
                                      const std::optional<std::vector<shell::Monitor>>& monitors);

// Where a window of the given outer rectangle goes so that it fits the work area, or none when
// it already fits (a window that fits keeps its place even if partly outside).
struct Fit {
  shell::Size size;
  shell::Position position;
  bool operator==(const Fit& o) const {
    return size.width == o.size.width && size.height == o.size.height && position.x == o.position.x &&
           position.y == o.position.y;
  }
};
std::optional<Fit> fit_into_work_area(shell::Position outer_position, shell::Size outer_size,
                                      const shell::Rect& work_area);

// Saturating narrowing for positions computed in 64 bits.
int32_t clamp_to_i32(int64_t value);

}  // namespace wm
