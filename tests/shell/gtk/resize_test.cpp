// Frameless resizable windows get resize edges of their own: with the real pointer (xdotool,
// through XTest) under a window manager, the cursor on an edge or corner and a drag that resizes
// the window, down to its minimum size and no further.
#include "shell/gtk/resize_edges.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "shell/gtk/shell.h"
#include "shell_harness.h"

namespace wm::shell::testing {
namespace {

struct DragCase {
  const char* name;
  // Where the press goes, as a fraction of the window's size, and how far the pointer moves.
  double fx, fy;
  int dx, dy;
  GdkWindowEdge edge;
  // The size the drag must end at (a minimum reached), or the least growth it must show.
  std::optional<Size> exactly;
  int grow_w, grow_h;
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class ResizeDrag : public ShellTest, public ::testing::WithParamInterface<DragCase> {};

constexpr int kWidth = 500, kHeight = 500, kMinWidth = 328, kMinHeight = 420;

TEST_P(ResizeDrag, ShowsTheCursorAndResizesTheWindow) {
  PointerLock pointer;
  const DragCase& c = GetParam();
  assets_->html("/", test_page(R"(
    document.body.style.height = '100vh';
    await report('ready');)"));
  struct State {
    const DragCase* c = nullptr;
    std::shared_ptr<gtk::ShellWindow> w;
    bool loaded = false, cursor_ok = false, done = false;
    // The window's own settling as it is shown is not the player's; the drag is.
    bool own_by_player = false, drag_by_player = false;
    uint32_t smallest_w = 1u << 30, smallest_h = 1u << 30;
    Size last{};
    int ticks = 0;
    App* app = nullptr;
  } state;
  state.c = &c;
  on_report = [&](App& app) {
    if (reports.back().value != "ready") return;
    state.app = &app;
    state.loaded = true;
  };
  on_event = [&](App& app, Window&, const WindowEvent& e) {
    const bool geometry = e.kind == WindowEventKind::Resized || e.kind == WindowEventKind::Moved;
    if (!state.loaded && geometry && e.by_player) state.own_by_player = true;
    if (!state.loaded || e.kind != WindowEventKind::Resized) return;
    state.drag_by_player = e.by_player;
    state.last = e.size;
    state.smallest_w = std::min(state.smallest_w, e.size.width);
    state.smallest_h = std::min(state.smallest_h, e.size.height);
    const bool reached =
        c.exactly ? (e.size.width == c.exactly->width && e.size.height == c.exactly->height)
                  : (int(e.size.width) >= kWidth + c.grow_w && int(e.size.height) >= kHeight + c.grow_h);
    if (reached && state.cursor_ok) {
      state.done = true;
      app.exit(0);
    }
  };
  // Every 100 ms: once loaded, park the pointer on the edge until the cursor shows it, then
  // drag; the drag repeats every few seconds until the window has followed it.
  guint tick = g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        if (!s->loaded || s->done) return G_SOURCE_CONTINUE;
        // Where the window is now, asked of the server: its first configure events may still
        // name where it was before the window manager placed it, and a drag changes it.
        GdkWindow* top = gtk_widget_get_window(GTK_WIDGET(s->w->gtk_window()));
        if (!top) return G_SOURCE_CONTINUE;
        int ox = 0, oy = 0;
        gdk_window_get_origin(top, &ox, &oy);
        const int width = gdk_window_get_width(top), height = gdk_window_get_height(top);
        // Two pixels inside the border.
        auto inset = [](double f, int size) { return std::clamp(int(f * (size - 1)), 2, size - 3); };
        const int x = ox + inset(s->c->fx, width), y = oy + inset(s->c->fy, height);
        if (!s->cursor_ok) {
          // The cursor of the window the pointer is over, as X shows it.
          GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
          GdkWindow* gdk = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
          GdkCursor* cursor = gdk ? gdk_window_get_cursor(gdk) : nullptr;
          if (cursor && gdk_cursor_get_cursor_type(cursor) == gtk::resize_cursor(s->c->edge)) {
            s->cursor_ok = true;
            s->ticks = 0;
          } else if (s->ticks++ % 10 == 0) {
            // A move from inside the window onto its edge, so the window sees the pointer arrive.
            const int ix = x + (s->c->fx < 0.5 ? 40 : -40), iy = y + (s->c->fy < 0.5 ? 40 : -40);
            g_spawn_command_line_async(("xdotool mousemove " + std::to_string(ix) + " " + std::to_string(iy) +
                                        " sleep 0.1 mousemove " + std::to_string(x) + " " + std::to_string(y))
                                           .c_str(),
                                       nullptr);
          }
          return G_SOURCE_CONTINUE;
        }
        if (s->ticks++ % 40 == 0) {
          const int x2 = x + s->c->dx / 2, y2 = y + s->c->dy / 2, x3 = x + s->c->dx, y3 = y + s->c->dy;
          g_spawn_command_line_async(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                      " mousedown 1 sleep 0.5 mousemove " + std::to_string(x2) + " " +
                                      std::to_string(y2) + " sleep 0.2 mousemove " + std::to_string(x3) +
                                      " " + std::to_string(y3) + " sleep 0.3 mouseup 1")
                                         .c_str(),
                                     nullptr);
        }
        return G_SOURCE_CONTINUE;
      },
      &state);
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        WindowOptions o = options("main");
        o.x = 300;
        o.y = 200;
        o.width = kWidth;
        o.height = kHeight;
        o.min_width = kMinWidth;
        o.min_height = kMinHeight;
        o.decorations = false;
        auto made = app.create_window(o);
        if (!made.ok()) return made.error;
        state.w = std::static_pointer_cast<gtk::ShellWindow>(*made.value);
        return std::nullopt;
      },
      {}, 30000);
  g_source_remove(tick);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(state.cursor_ok) << "the edge never showed its resize cursor";
  EXPECT_TRUE(state.done) << "last size " << state.last.width << "x" << state.last.height;
  EXPECT_FALSE(state.own_by_player) << "the window's first moves or sizes counted as the player's";
  EXPECT_TRUE(state.drag_by_player) << "the drag on the edge did not count as the player's";
  EXPECT_GE(state.smallest_w, uint32_t(kMinWidth));
  EXPECT_GE(state.smallest_h, uint32_t(kMinHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, ResizeDrag,
    ::testing::Values(DragCase{"BottomRightCornerOutward", 1.0, 1.0, 120, 90, GDK_WINDOW_EDGE_SOUTH_EAST,
                               std::nullopt, 80, 60},
                      DragCase{"LeftEdgeOutward", 0.0, 0.5, -120, 0, GDK_WINDOW_EDGE_WEST, std::nullopt, 80,
                               0},
                      DragCase{"TopEdgeInwardStopsAtTheMinimumHeight", 0.5, 0.0, 0, 300,
                               GDK_WINDOW_EDGE_NORTH, Size{uint32_t(kWidth), uint32_t(kMinHeight)}, 0, 0}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wm::shell::testing
