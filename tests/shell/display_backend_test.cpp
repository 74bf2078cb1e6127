#include "shell/display_backend.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayBackend, X11WheneverThereIsOneUnlessTheUserChose) {
  struct Case {
    const char *display, *wayland, *backend;
    bool x11;
    bool notice;
  } cases[] = {
      {":0", nullptr, nullptr, true, false},         // a plain X11 desktop
      {":0", "wayland-0", nullptr, true, true},      // Wayland with XWayland: X11, and say so
      {":0", "wayland-0", "wayland", false, false},  // the user's choice
      {":0", "", "", true, false},                   // empty counts as unset
      {nullptr, "wayland-0", nullptr, false, true},  // no X11 at all: Wayland, and say what is lost
      {"", "", nullptr, false, false},
  };
  for (const auto& c : cases) {
    const auto choice = wm::shell::choose_display_backend(c.display, c.wayland, c.backend);
    EXPECT_EQ(choice.force_x11, c.x11)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
    EXPECT_EQ(choice.notice.has_value(), c.notice) << (c.wayland ? c.wayland : "-");
  }
}

}  // namespace
