// What the real pointer does to the shell's windows under an X server with a window manager:
// clicks through an ignoring window, dragging a window, and dropping files on a page. xdotool
// drives the pointer; the tests take turns on it (PointerLock).
#include <gtk/gtk.h>

#include <fstream>

#include "shell_harness.h"

namespace wm::shell::testing {
namespace {

// A window that ignores the pointer lets clicks through to the window below it. Clicks repeat
// until the expected window answers, since the window manager maps and stacks in its own time;
// once `main` has had a click it is on top, so a click reaching `below` went through it.
TEST_F(ShellTest, IgnoringCursorEventsPassesClicksThrough) {
  PointerLock pointer;
  assets_->html("/", test_page(R"(
    document.body.style.height = '100vh';
    document.addEventListener('mousedown', () => report('down'));
    await report('ready');)"));
  enum { Loading, ClickingMain, ClickingBelow, Done } phase = Loading;
  size_t ready = 0;
  std::shared_ptr<Window> top;
  on_report = [&](App& app) {
    const auto& last = reports.back();
    if (last.value == "ready" && ++ready == 2) phase = ClickingMain;
    if (last.value != "down") return;
    if (phase == ClickingMain && last.window == "main") {
      top->set_ignore_cursor_events(true);
      phase = ClickingBelow;
    } else if (phase == ClickingBelow && last.window == "below") {
      phase = Done;
      app.exit(0);
    }
  };
  guint clicker = g_timeout_add(
      250,
      [](gpointer data) -> gboolean {
        auto phase = *static_cast<int*>(data);
        if (phase == ClickingMain || phase == ClickingBelow)
          g_spawn_command_line_async("xdotool mousemove 250 200 click 1", nullptr);
        return G_SOURCE_CONTINUE;
      },
      &phase);
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        for (const char* label : {"below", "main"}) {
          WindowOptions o = options(label);
          o.x = 100;
          o.y = 100;
          o.always_on_top = std::string(label) == "main";
          auto w = app.create_window(o);
          if (!w.ok()) return w.error;
          top = *w.value;
        }
        return std::nullopt;
      },
      {}, 15000);
  g_source_remove(clicker);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(phase, Done);
}

// Pressing on the page and asking for a drag lets the window manager move the window with the
// pointer, as the title bar does. The whole gesture repeats until the window has followed it:
// under load the page may ask only after the button is up again, and then nothing moves.
TEST_F(ShellTest, StartDraggingMovesTheWindowWithThePointer) {
  PointerLock pointer;
  assets_->html("/", test_page(R"(
    document.body.style.height = '100vh';
    document.addEventListener('mousedown', async () => report(await call('plugin:window|start_dragging', {})));
    await report('ready');)"));
  struct State {
    bool loaded = false, moved = false;
  } state;
  // Measured from where the window was asked to be: its first configure events may still name
  // where it stood before the window manager placed it.
  constexpr int kStartX = 100;
  on_report = [&](App&) {
    if (reports.back().value == "ready") state.loaded = true;
  };
  on_event = [&](App& app, Window&, const WindowEvent& e) {
    if (state.loaded && e.kind == WindowEventKind::Moved && e.position.x - kStartX >= 100) {
      state.moved = true;
      app.exit(0);
    }
  };
  guint gesture = g_timeout_add(
      2500,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        if (s->loaded && !s->moved)
          g_spawn_command_line_async(
              "xdotool mousemove 300 200 mousedown 1 sleep 1 mousemove 400 300 sleep 0.2 mousemove 500 400 "
              "sleep 0.3 mouseup 1",
              nullptr);
        return G_SOURCE_CONTINUE;
      },
      &state);
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        WindowOptions o = options("main");
        o.x = kStartX;
        o.y = 100;
        o.decorations = false;
        auto made = app.create_window(o);
        if (!made.ok()) return made.error;
        return std::nullopt;
      },
      {}, 25000);
  g_source_remove(gesture);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(state.moved);
  bool answered_ok = false;
  for (const auto& r : reports) answered_ok = answered_ok || r.value == json({{"ok", nullptr}});
  EXPECT_TRUE(answered_ok);
}

// Files dragged from another window onto the page arrive as shell://drag-* events with their
// paths. The drag source is a plain GTK window of this process offering a uri-list.
TEST_F(ShellTest, DroppedFilesReachThePageAsPaths) {
  PointerLock pointer;
  const auto dropped = root_ / "build one.xml";
  { std::ofstream(dropped) << "<x/>"; }
  assets_->html("/", test_page(R"(
    window.__WICKMERE_BRIDGE__ = { deliver(m) { report({event: m.event, payload: m.payload, target: m.target}); } };
    for (const e of ['enter', 'over', 'drop', 'leave'])
      await call('plugin:event|listen', {event: 'shell://drag-' + e, target: 'main'});
    await call('plugin:event|ready', {});
    await report('ready');)"));
  struct State {
    bool loaded = false, dropped = false;
    std::string uri;
  } state;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(dropped.c_str(), nullptr, &error);
  ASSERT_NE(uri, nullptr);
  state.uri = uri;
  g_free(uri);
  on_report = [&](App& app) {
    const json& v = reports.back().value;
    if (v == "ready") state.loaded = true;
    if (v.is_object() && v.value("event", "") == "shell://drag-drop") {
      state.dropped = true;
      app.exit(0);
    }
  };
  guint gesture = g_timeout_add(
      3000,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<State*>(data);
        if (s->loaded && !s->dropped)
          g_spawn_command_line_async(
              "xdotool mousemove 150 150 mousedown 1 sleep 0.2 mousemove 170 170 sleep 0.2 mousemove 400 300 "
              "sleep 0.2 mousemove 700 400 sleep 0.3 mousemove 710 410 sleep 0.3 mouseup 1",
              nullptr);
        return G_SOURCE_CONTINUE;
      },
      &state);
  GtkWidget* source = nullptr;
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        // The source: a small window at the top left that offers the file.
        source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(source), 200, 200);
        gtk_window_move(GTK_WINDOW(source), 50, 50);
        GtkWidget* box = gtk_event_box_new();
        gtk_container_add(GTK_CONTAINER(source), box);
        GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
        gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
        using DataGet = void (*)(GtkWidget*, GdkDragContext*, GtkSelectionData*, guint, guint, gpointer);
        DataGet offer = [](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user) {
          auto* s = static_cast<State*>(user);
          gchar* uris[] = {const_cast<gchar*>(s->uri.c_str()), nullptr};
          gtk_selection_data_set_uris(data, uris);
        };
        g_signal_connect(box, "drag-data-get", G_CALLBACK(offer), &state);
        gtk_widget_show_all(source);
        WindowOptions o = options("main");
        o.x = 500;
        o.y = 250;
        o.width = 500;
        o.height = 400;
        return app.create_window(o).ok() ? std::nullopt : std::optional<std::string>("no window");
      },
      {}, 25000);
  g_source_remove(gesture);
  if (source) gtk_widget_destroy(source);
  EXPECT_EQ(code, 0);
  std::vector<std::string> names;
  json drop;
  for (const auto& r : reports)
    if (r.value.is_object() && r.value.contains("event")) {
      const std::string name = r.value["event"];
      if (names.empty() || names.back() != name) names.push_back(name);
      if (name == "shell://drag-drop") drop = r.value;
    }
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "shell://drag-enter");
  EXPECT_EQ(names.back(), "shell://drag-drop");
  EXPECT_EQ(drop["target"], "main");
  EXPECT_EQ(drop["payload"]["paths"], json({dropped.string()}));
  EXPECT_TRUE(drop["payload"]["position"].contains("x"));
}

}  // namespace
}  // namespace wm::shell::testing
