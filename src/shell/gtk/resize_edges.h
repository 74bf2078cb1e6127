// Resize edges for windows without a frame (resize_edges.cpp).
#pragma once

#include <gtk/gtk.h>

namespace wm::shell::gtk {

// How wide the edges are inside the window's border, and how far along a side a corner reaches,
// in logical pixels.
inline constexpr double kResizeBorder = 5;
inline constexpr double kResizeCorner = 16;

// The cursor that shows an edge or corner.
GdkCursorType resize_cursor(GdkWindowEdge edge);

// Puts the view under resize edges and corners; the result goes into the window in its place.
// The edges hide while the window is maximized or full screen.
GtkWidget* wrap_with_resize_edges(GtkWindow* window, GtkWidget* view);

}  // namespace wm::shell::gtk
