// Resize edges for frameless resizable windows. Without a frame the window manager draws no
// borders to drag, so thin strips a few pixels wide, laid over the web view along the window's
// own border, take that role: each has its own input window with the matching resize cursor
// (so the page's cursor never fights it), and a press on it starts the window manager's resize
// drag, which keeps to the window's minimum size.
#include "shell/gtk/resize_edges.h"

namespace wm::shell::gtk {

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

constexpr int kBorder = static_cast<int>(kResizeBorder);
constexpr int kCorner = static_cast<int>(kResizeCorner);

struct Strip {
  GdkWindowEdge edge;
  GtkAlign halign, valign;
  int width, height;  // -1: the whole side
};

// Sides first and corners after, so that a corner lies above the sides where they meet. Each
// corner is an L of two strips along its two sides.
constexpr Strip kStrips[] = {
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, kBorder},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, kBorder},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, kBorder, -1},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, kBorder, -1},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, kCorner, kBorder},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, kBorder, kCorner},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, kCorner, kBorder},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, kBorder, kCorner},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, kCorner, kBorder},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, kBorder, kCorner},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, kCorner, kBorder},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, kBorder, kCorner},
};

constexpr const char* kEdgeKey = "wickmere-resize-edge";

GdkWindowEdge edge_of(GtkWidget* strip) {
  return static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(strip), kEdgeKey)));
}

void on_strip_realize(GtkWidget* strip, gpointer) {
  GdkWindow* gdk = gtk_widget_get_window(strip);
  GdkCursor* cursor = gdk_cursor_new_for_display(gdk_window_get_display(gdk), resize_cursor(edge_of(strip)));
  gdk_window_set_cursor(gdk, cursor);
  g_object_unref(cursor);
}

gboolean on_strip_press(GtkWidget* strip, GdkEventButton* event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(strip));
  gtk_window_begin_resize_drag(window, edge_of(strip), static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                               event->time);
  return TRUE;
}

// A maximized or full-screen window has no edges to drag.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer overlay) {
  const bool whole = event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
  for (GList* c = children; c; c = c->next)
    if (g_object_get_data(G_OBJECT(c->data), kEdgeKey)) gtk_widget_set_visible(GTK_WIDGET(c->data), !whole);
  g_list_free(children);
  return FALSE;
}

}  // namespace

GtkWidget* wrap_with_resize_edges(GtkWindow* window, GtkWidget* view) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), view);
  for (const Strip& s : kStrips) {
    // A drawing area has an input window of its own and draws nothing: the page shows through.
    GtkWidget* strip = gtk_drawing_area_new();
    g_object_set_data(G_OBJECT(strip), kEdgeKey, GINT_TO_POINTER(s.edge));
    gtk_widget_set_halign(strip, s.halign);
    gtk_widget_set_valign(strip, s.valign);
    gtk_widget_set_size_request(strip, s.width, s.height);
    gtk_widget_add_events(strip, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(strip, "realize", G_CALLBACK(on_strip_realize), nullptr);
    g_signal_connect(strip, "button-press-event", G_CALLBACK(on_strip_press), nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), strip);
  }
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), overlay);
  return overlay;
}

}  // namespace wm::shell::gtk
