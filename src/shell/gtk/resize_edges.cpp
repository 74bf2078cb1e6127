// Resize edges for frameless resizable windows. Without a frame the window manager draws no
// borders to drag, so a band a few pixels wide inside the window's own border takes that role:
// the pointer shows the matching resize cursor there, and a press starts the window manager's
// resize drag, which keeps to the window's minimum size.
#include "shell/gtk/resize_edges.h"

#include "shell/gtk/shell.h"

namespace wm::shell::gtk {

std::optional<GdkWindowEdge> resize_edge(double x, double y, int width, int height) {
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  const bool left = x < kResizeBorder, right = x >= width - kResizeBorder;
  const bool top = y < kResizeBorder, bottom = y >= height - kResizeBorder;
  // Near a corner, a press on either edge takes the corner: a corner a few pixels square is
  // too small to find.
  const bool near_left = x < kResizeCorner, near_right = x >= width - kResizeCorner;
  const bool near_top = y < kResizeCorner, near_bottom = y >= height - kResizeCorner;
  if ((top && near_left) || (left && near_top)) return GDK_WINDOW_EDGE_NORTH_WEST;
  if ((top && near_right) || (right && near_top)) return GDK_WINDOW_EDGE_NORTH_EAST;
  if ((bottom && near_left) || (left && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if ((bottom && near_right) || (right && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return std::nullopt;
}

GdkCursorType resize_cursor(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST:
      return GDK_TOP_LEFT_CORNER;
    case GDK_WINDOW_EDGE_NORTH:
      return GDK_TOP_SIDE;
    case GDK_WINDOW_EDGE_NORTH_EAST:
      return GDK_TOP_RIGHT_CORNER;
    case GDK_WINDOW_EDGE_WEST:
      return GDK_LEFT_SIDE;
    case GDK_WINDOW_EDGE_EAST:
      return GDK_RIGHT_SIDE;
    case GDK_WINDOW_EDGE_SOUTH_WEST:
      return GDK_BOTTOM_LEFT_CORNER;
    case GDK_WINDOW_EDGE_SOUTH:
      return GDK_BOTTOM_SIDE;
    case GDK_WINDOW_EDGE_SOUTH_EAST:
      return GDK_BOTTOM_RIGHT_CORNER;
  }
  return GDK_LEFT_PTR;
}

namespace {

struct Edges {
  GtkWindow* window;
  bool on_edge = false;
};

std::optional<GdkWindowEdge> edge_under(Edges& e, GtkWidget* view, double x, double y) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(e.window));
  // A maximized or full-screen window has no edges to drag.
  if (gdk && (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)))
    return std::nullopt;
  if (!gtk_window_get_resizable(e.window)) return std::nullopt;
  return resize_edge(x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view));
}

// Shows the edge's cursor, or gives the page its own back; true while on an edge.
bool track(Edges* e, GtkWidget* view, GdkWindow* gdk, double x, double y) {
  auto edge = edge_under(*e, view, x, y);
  if (edge) {
    GdkCursor* cursor = gdk_cursor_new_for_display(gdk_window_get_display(gdk), resize_cursor(*edge));
    gdk_window_set_cursor(gdk, cursor);
    g_object_unref(cursor);
    e->on_edge = true;
    return true;
  }
  if (e->on_edge) {
    gdk_window_set_cursor(gdk, nullptr);
    e->on_edge = false;
  }
  return false;
}

gboolean on_motion(GtkWidget* view, GdkEventMotion* event, gpointer data) {
  // On the edge the page does not see the pointer, so it does not set a cursor of its own.
  return track(static_cast<Edges*>(data), view, event->window, event->x, event->y);
}

gboolean on_enter(GtkWidget* view, GdkEventCrossing* event, gpointer data) {
  // A pointer that arrives straight onto an edge makes no motion there first.
  track(static_cast<Edges*>(data), view, event->window, event->x, event->y);
  return FALSE;
}

gboolean on_press(GtkWidget* view, GdkEventButton* event, gpointer data) {
  auto* e = static_cast<Edges*>(data);
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto edge = edge_under(*e, view, event->x, event->y);
  if (!edge) return FALSE;
  gtk_window_begin_resize_drag(e->window, *edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                               event->time);
  return TRUE;
}

}  // namespace

void connect_resize_edges(GtkWindow* window, GtkWidget* view) {
  auto* edges = new Edges{window};
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), edges);
  g_signal_connect(view, "enter-notify-event", G_CALLBACK(on_enter), edges);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), edges);
  g_object_weak_ref(
      G_OBJECT(view), [](gpointer data, GObject*) { delete static_cast<Edges*>(data); }, edges);
}

}  // namespace wm::shell::gtk
