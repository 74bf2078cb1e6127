// The few calls that need Xlib's headers, kept apart: Xlib defines macros (Status, None...)
// that clash with the shell's own names.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace wm::shell::gtk {

guint32 x11_server_time(GdkWindow* window) {
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
  return GDK_CURRENT_TIME;
}

}  // namespace wm::shell::gtk
