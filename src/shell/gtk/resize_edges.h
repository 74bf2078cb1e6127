// Resize edges for windows without a frame (resize_edges.cpp).
#pragma once

#include <gtk/gtk.h>

#include <optional>

namespace wm::shell::gtk {

// The band inside the window's border that resizes, and how far along an edge a corner reaches,
// in logical pixels.
inline constexpr double kResizeBorder = 5;
inline constexpr double kResizeCorner = 16;

// The edge or corner under a point of a window of the given size; none inside the window.
std::optional<GdkWindowEdge> resize_edge(double x, double y, int width, int height);
// The cursor that shows it.
GdkCursorType resize_cursor(GdkWindowEdge edge);

// Gives a frameless window resize edges on its web view; they do nothing while the window is not
// resizable, maximized or full screen.
void connect_resize_edges(GtkWindow* window, GtkWidget* view);

}  // namespace wm::shell::gtk
