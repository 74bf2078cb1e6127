// Click-through on the real shell: once the page has switched it on with set_click_through, a
// click on the overlay window reaches the fake game below it.
#include <gtk/gtk.h>

#include "app/command_registry.h"
#include "core/dispatcher.h"
#include "overlay/linux/fake_game.h"
#include "overlay/overlay_state.h"
#include "shell_harness.h"

namespace wm::shell::testing {
namespace {

TEST_F(ShellTest, ClickThroughLetsAClickFallToTheGameBelow) {
  PointerLock pointer;
  // The game's window is up before the shell starts, and the overlay is created later with
  // always_on_top, so clicks meet the overlay first.
  wm::testing::FakeGame game;
  ASSERT_NE(game.window(), 0u);
  // The listener fires once: the first press that lands on the overlay turns click-through on, and
  // later presses there report nothing. The "down" report moves no phase; only "through" does.
  assets_->html("/", test_page(R"(
    document.body.style.height = '100vh';
    document.addEventListener('mousedown', async () => {
      await report('down');
      await report({through: await call('set_click_through', {enabled: true})});
    }, {once: true});
    await report('ready');)"));
  enum Phase { Loading, ClickingMain, ClickingGame, Done } phase = Loading;
  on_report = [&](App&) {
    const auto& last = reports.back().value;
    if (last == "ready") phase = ClickingMain;
    if (last.is_object() && last.contains("through")) {
      EXPECT_EQ(last["through"], json::parse(R"({"ok":null})"));
      (void)game.lines();  // clicks from before the overlay was on top do not count
      // Set after the old lines are drained, so the timer takes only clicks read from here on as
      // proof.
      phase = ClickingGame;
    }
  };
  // A GLib callback is a plain function pointer, so the lambda can't capture and gets its state
  // through this struct. It holds App** because app_ is still null here and is filled in once
  // run_shell's setup runs.
  struct Clicker {
    Phase* phase;
    wm::testing::FakeGame* game;
    App** app;
  } clicker{&phase, &game, &app_};
  guint timer = g_timeout_add(
      250,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Clicker*>(data);
        if (*c->phase == ClickingGame) {
          for (const auto& line : c->game->lines())
            if (line == "click") {
              *c->phase = Done;
              (*c->app)->exit(0);
              return G_SOURCE_REMOVE;
            }
        }
        // Clicks repeat on each tick, since one sent before the windows are ready may be lost. The
        // command is asynchronous, so its effect is looked for on a later tick.
        if (*c->phase == ClickingMain || *c->phase == ClickingGame)
          g_spawn_command_line_async("xdotool mousemove 300 300 click 1", nullptr);
        return G_SOURCE_CONTINUE;
      },
      &clicker);
  const CommandTable table = make_command_table();
  std::map<std::string, Command> commands;
  // Holds the table by reference, so the table has to outlive run_shell.
  commands["set_click_through"] = [&table](App& app, const Call& call) {
    return run_command(*table.find("set_click_through"), app, call);
  };
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        app.states().manage(std::make_shared<OverlayState>());
        WindowOptions o = options("main");
        // With the harness's 420 by 300 size the overlay spans 150 to 570 across and 150 to 450
        // down, so the click at 300, 300 falls inside it.
        o.x = 150;
        o.y = 150;
        o.always_on_top = true;
        auto w = app.create_window(o);
        return w.ok() ? std::nullopt : std::optional<std::string>(w.error);
      },
      commands, 20000);
  // On success the callback has already removed its own source, and GLib complains about removing
  // an id that is gone.
  if (phase != Done) g_source_remove(timer);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(phase, Done);
  EXPECT_TRUE(app_->states().get<OverlayState>()->click_through());
}

}  // namespace
}  // namespace wm::shell::testing

namespace wm::shell::testing {
namespace {

// copy_text puts the text on the desktop's clipboard, where any program reads it.
TEST_F(ShellTest, CopyTextReachesTheClipboard) {
  std::string read_back;
  Answer answer;
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        const CommandTable table = make_command_table();
        Call call;
        call.name = "copy_text";
        call.args = json{{"text", "\"Stivali\" di prova — ünïcode"}};
        call.window_label = "main";
        answer = run_command(*table.find("copy_text"), app, call);
        // Runs the main loop until the text arrives, so the copy can be read back inside setup. On
        // failure it gives null, read_back stays empty and the comparison below fails.
        gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        if (text) read_back = text;
        g_free(text);
        app.exit(0);
        return std::nullopt;
      },
      {}, 10000);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(read_back, "\"Stivali\" di prova — ünïcode");
}

}  // namespace
}  // namespace wm::shell::testing
