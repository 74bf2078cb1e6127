// Files dragged onto a window become the page's shell://drag-* events with the files' paths,
// instead of the web view's own drop handling (which would navigate to the file).
#include "shell/gtk/shell.h"

namespace wm::shell::gtk {

namespace {

struct DropState {
  ShellWindow* window = nullptr;
  bool entered = false;
  bool dropping = false;
  std::vector<std::string> paths;
  gint x = 0, y = 0;
};

void reset(DropState& s) {
  ShellWindow* w = s.window;
  s = DropState{};
  s.window = w;
}

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool carries_files(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
  return false;
}

json position(const DropState& s) {
  const int scale = s.window->scale;
  return {{"x", s.x * scale}, {"y", s.y * scale}};
}

std::vector<std::string> paths_of(GtkSelectionData* data) {
  std::vector<std::string> out;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** u = uris; u && *u; ++u) {
    // Only local files have a path; other addresses in the list are left out.
    if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
      out.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return out;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!carries_files(context)) return FALSE;  // text and the page's own drags stay with the page
  s->x = x;
  s->y = y;
  if (!s->entered) {
    s->entered = true;
    gtk_drag_get_data(widget, context, uri_list(), time);  // the enter event waits for the paths
  } else {
    s->window->page_event("shell://drag-over", {{"position", position(*s)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!carries_files(context)) return FALSE;
  s->x = x;
  s->y = y;
  s->dropping = true;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
             guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!s->entered && !s->dropping) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  s->paths = paths_of(selection);
  if (s->dropping) {
    s->window->page_event("shell://drag-drop", {{"paths", s->paths}, {"position", position(*s)}});
    gtk_drag_finish(context, TRUE, FALSE, time);
    reset(*s);
  } else {
    s->window->page_event("shell://drag-enter", {{"paths", s->paths}, {"position", position(*s)}});
  }
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!s->entered || s->dropping) return;  // GTK sends a leave just before the drop
  g_signal_stop_emission_by_name(widget, "drag-leave");
  s->window->page_event("shell://drag-leave", nullptr);
  reset(*s);
}

}  // namespace

void connect_file_drops(ShellWindow& window, GtkWidget* view) {
  auto* state = new DropState;
  state->window = &window;
  g_object_set_data_full(G_OBJECT(view), "wickmere-drop-state", state,
                         [](gpointer p) { delete static_cast<DropState*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
}

}  // namespace wm::shell::gtk
