/*
 * Picks the display system from three setting strings, preferring X11 whenever it is available and
 * no backend was named, and adds a notice where the user should know the consequence.
 */
#include "shell/display_backend.h"

namespace wm::shell {
namespace {
// An empty value counts as unset, like null.
bool set(const char* v) { return v != nullptr && *v != '\0'; }
}  // namespace

DisplayChoice choose_display_backend(const char* display, const char* wayland_display,
                                     const char* gdk_backend) {
  DisplayChoice choice;
  if (set(gdk_backend)) return choice;  // the user's own choice stands
  if (set(display)) {
    choice.force_x11 = true;
    // With X11 alone no Wayland display is passed over, so there is no notice.
    if (set(wayland_display))
      choice.notice =
          "wickmere: opening the X11 display (XWayland) rather than Wayland, so that the overlay can follow "
          "the game's window";
    return choice;
  }
  if (set(wayland_display))
    choice.notice =
        "wickmere: there is no X11 display: the game's window cannot be found or followed, and the overlay "
        "commands will answer an error";
  return choice;
}

}  // namespace wm::shell
