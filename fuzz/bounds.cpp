// The saved main-window bounds, and the fit of whatever they hold into a work area.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "windows/window_bounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bounds = wm::parse_window_bounds(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!bounds) return 0;
  const wm::shell::Monitor monitor{"m", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0};
  (void)wm::restore_steps(*bounds, std::vector<wm::shell::Monitor>{monitor});
  (void)wm::fit_into_work_area({bounds->x, bounds->y}, {bounds->width, bounds->height}, monitor.work_area);
  return 0;
}
