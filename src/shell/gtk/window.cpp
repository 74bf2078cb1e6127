// One native window: a GtkWindow holding one web view. Sizes cross this file's interface in
// physical pixels; GTK works in logical ones, so every value passes through the scale factor.
#include <algorithm>
#include <cmath>

#include "shell/gtk/shell.h"

namespace wm::shell::gtk {

namespace {

Status closed(const std::string& label) { return error_status("window " + label + " is closed"); }

template <class T>
Result<T> closed_r(const std::string& label) {
  return Result<T>::failure("window " + label + " is closed");
}

int32_t to_physical(double logical, int scale) { return static_cast<int32_t>(std::lround(logical * scale)); }

// X11 carries window sizes in 16 bits. Saturating here keeps a far larger request (a corrupted
// saved size) from wrapping around to a sliver of a window.
constexpr double kMaxExtent = 32767;

int to_logical_extent(uint32_t physical, int scale) {
  return static_cast<int>(std::lround(std::clamp(double(physical) / scale, 1.0, kMaxExtent)));
}

}  // namespace

Monitor monitor_info(GdkMonitor* m) {
  Monitor out;
  const int s = std::max(1, gdk_monitor_get_scale_factor(m));
  GdkRectangle g, w;
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &w);
  const char* model = gdk_monitor_get_model(m);
  out.name = model ? model : "";
  out.rect = {{g.x * s, g.y * s}, {static_cast<uint32_t>(g.width * s), static_cast<uint32_t>(g.height * s)}};
  out.work_area = {{w.x * s, w.y * s},
                   {static_cast<uint32_t>(w.width * s), static_cast<uint32_t>(w.height * s)}};
  out.scale_factor = s;
  return out;
}

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(monitor_info(m));
  return out;
}

ShellWindow::ShellWindow(ShellApp& app, const WindowOptions& options) : app_(app), label_(options.label) {}

ShellWindow::~ShellWindow() {
  if (content_) {
    // The content manager can outlive this object inside a dying web view.
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
  }
}

Status ShellWindow::show() {
  if (!window_) return closed(label_);
  gtk_widget_show_all(GTK_WIDGET(window_));
  return ok_status();
}

Status ShellWindow::hide() {
  if (!window_) return closed(label_);
  gtk_widget_hide(GTK_WIDGET(window_));
  return ok_status();
}

Status ShellWindow::close() {
  if (!window_) return closed(label_);
  gtk_window_close(window_);  // the same path as the window manager's close button
  return ok_status();
}

Status ShellWindow::minimize() {
  if (!window_) return closed(label_);
  gtk_window_iconify(window_);
  minimized = true;
  return ok_status();
}

Status ShellWindow::unminimize() {
  if (!window_) return closed(label_);
  gtk_window_deiconify(window_);
  minimized = false;
  return ok_status();
}

namespace {

// Window managers refuse focus to a request without a timestamp; outside an input event the
// server's current time is the honest one.
guint32 focus_time(GtkWindow* window) {
  if (guint32 t = gtk_get_current_event_time()) return t;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? x11_server_time(gdk) : GDK_CURRENT_TIME;
}

}  // namespace

Status ShellWindow::set_focus() {
  if (!window_) return closed(label_);
  gtk_window_present_with_time(window_, focus_time(window_));
  if (view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
  return ok_status();
}

Status ShellWindow::set_size(Size physical) {
  if (!window_) return closed(label_);
  if (physical.width == 0 || physical.height == 0) return error_status("a window size must not be zero");
  const int w = to_logical_extent(physical.width, scale);
  const int h = to_logical_extent(physical.height, scale);
  gtk_window_resize(window_, w, h);
  geometry.width = w;
  geometry.height = h;
  return ok_status();
}

Status ShellWindow::set_position(Position physical) {
  if (!window_) return closed(label_);
  const int x = static_cast<int>(std::floor(double(physical.x) / scale));
  const int y = static_cast<int>(std::floor(double(physical.y) / scale));
  gtk_window_move(window_, x, y);
  geometry.x = x;
  geometry.y = y;
  return ok_status();
}

Status ShellWindow::set_always_on_top(bool on) {
  if (!window_) return closed(label_);
  gtk_window_set_keep_above(window_, on);
  on_top_ = on;
  return ok_status();
}

namespace {

void apply_input_shape(GtkWidget* widget, bool ignore) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return;  // applied again when the window is realized
  if (ignore) {
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
  }
}

}  // namespace

Status ShellWindow::set_ignore_cursor_events(bool ignore) {
  if (!window_) return closed(label_);
  ignore_cursor = ignore;
  apply_input_shape(GTK_WIDGET(window_), ignore);
  return ok_status();
}

Result<Position> ShellWindow::outer_position() {
  if (!window_) return closed_r<Position>(label_);
  return Result<Position>::success({to_physical(geometry.x, scale), to_physical(geometry.y, scale)});
}

Result<Position> ShellWindow::inner_position() { return outer_position(); }  // no frame of our own

Result<Size> ShellWindow::outer_size() {
  if (!window_) return closed_r<Size>(label_);
  return Result<Size>::success({static_cast<uint32_t>(to_physical(geometry.width, scale)),
                                static_cast<uint32_t>(to_physical(geometry.height, scale))});
}

Result<Size> ShellWindow::inner_size() { return outer_size(); }

Result<bool> ShellWindow::is_visible() {
  if (!window_) return closed_r<bool>(label_);
  return Result<bool>::success(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Result<bool> ShellWindow::is_minimized() {
  if (!window_) return closed_r<bool>(label_);
  return Result<bool>::success(minimized);
}

Result<bool> ShellWindow::is_maximized() {
  if (!window_) return closed_r<bool>(label_);
  return Result<bool>::success(gtk_window_is_maximized(window_));
}

Result<bool> ShellWindow::is_focused() {
  if (!window_) return closed_r<bool>(label_);
  return Result<bool>::success(gtk_window_is_active(window_));
}

Result<bool> ShellWindow::is_always_on_top() {
  if (!window_) return closed_r<bool>(label_);
  return Result<bool>::success(on_top_);
}

Result<bool> ShellWindow::is_decorated() {
  if (!window_) return closed_r<bool>(label_);
  return Result<bool>::success(decorated_);
}

Result<bool> ShellWindow::is_resizable() {
  if (!window_) return closed_r<bool>(label_);
  return Result<bool>::success(resizable_);
}

Result<std::string> ShellWindow::title() {
  if (!window_) return closed_r<std::string>(label_);
  const char* t = gtk_window_get_title(window_);
  return Result<std::string>::success(t ? t : "");
}

Result<Monitor> ShellWindow::current_monitor() {
  if (!window_) return closed_r<Monitor>(label_);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* m = nullptr;
  // The monitor at the position last asked for: the server applies a move later, so the one it
  // reports can still be where the window was before (saved bounds on another monitor).
  if (geometry.width > 0 && geometry.height > 0)
    m = gdk_display_get_monitor_at_point(display, geometry.x + geometry.width / 2,
                                         geometry.y + geometry.height / 2);
  if (!m)
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_)))
      m = gdk_display_get_monitor_at_window(display, gdk);
  if (!m) return Result<Monitor>::failure("window " + label_ + " is on no monitor");
  return Result<Monitor>::success(monitor_info(m));
}

Result<double> ShellWindow::scale_factor() {
  if (!window_) return closed_r<double>(label_);
  return Result<double>::success(scale);
}

Status ShellWindow::toggle_maximize() {
  if (!window_) return closed(label_);
  if (gtk_window_is_maximized(window_))
    gtk_window_unmaximize(window_);
  else
    gtk_window_maximize(window_);
  return ok_status();
}

Status ShellWindow::start_dragging() {
  if (!window_) return closed(label_);
  // The page asks after its own mousedown handler ran, so the press that started it is the last
  // one the web view saw; without a held button there is nothing to drag with.
  if (!press.down) return error_status("no mouse button is held on the window");
  gtk_window_begin_move_drag(window_, static_cast<gint>(press.button), press.root_x, press.root_y,
                             press.time);
  press.down = false;
  return ok_status();
}

Status ShellWindow::set_zoom(double factor) {
  if (!view_) return closed(label_);
  webkit_web_view_set_zoom_level(view_, factor);
  return ok_status();
}

void ShellWindow::forget_native() {
  if (!window_) return;
  GtkWidget* w = GTK_WIDGET(window_);
  gtk_widget_destroy(w);  // its destroy handler clears window_ and view_
}

}  // namespace wm::shell::gtk
