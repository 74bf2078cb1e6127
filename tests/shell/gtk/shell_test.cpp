// The real shell under an X server: windows, the page channel, events, permissions, the asset
// scheme and the navigation rule.
#include <gtk/gtk.h>

#include "core/crash_log.h"
#include "shell/gtk/shell.h"
#include "shell/plugin_app.h"
#include "shell_harness.h"
#include "windows/main_window.h"

namespace wm::shell::testing {
namespace {

// Records its start and fails it when told to.
class StartProbe : public Plugin {
 public:
  // The probe keeps a reference to the caller's vector, not a copy, so that vector must outlive
  // the builder that owns the probe. Probes given the same vector leave one shared record of the
  // start order.
  StartProbe(std::string name, std::vector<std::string>& started, bool fail)
      : name_(std::move(name)), started_(started), fail_(fail) {}
  std::string name() const override { return name_; }
  std::optional<std::string> start(App&) override {
    // The name goes in before the failure check, so a plugin that refuses to start still shows in
    // the record. That is why the test expects both "first" and "second" although "second" failed.
    started_.push_back(name_);
    if (fail_) return std::string("cannot take the lock");
    return std::nullopt;
  }

 private:
  std::string name_;
  std::vector<std::string>& started_;
  bool fail_;
};

TEST_F(ShellTest, PluginsStartInOrderAndTheFirstFailureStopsStartUp) {
  std::vector<std::string> started;
  auto builder = make_builder();
  builder->plugin(std::make_unique<StartProbe>("first", started, false));
  builder->plugin(std::make_unique<StartProbe>("second", started, true));
  builder->plugin(std::make_unique<StartProbe>("third", started, false));
  bool set_up = false;
  // Set-up only flips a flag here. With a plugin refusing to start it must stay false, which pins
  // the order: plugins start first, and set-up follows only if they all succeed.
  builder->setup([&](App&) {
    set_up = true;
    return std::optional<std::string>();
  });
  auto context = std::make_shared<Context>();
  context->permissions = std::make_shared<const PermissionTable>(make_permission_table());
  // The builder is run directly, so a plugin's failure comes back as a result whose error can be
  // read. The expected text is the plugin's name, a colon and the plugin's own message, which
  // tells a maintainer which plugin stopped the start.
  auto result = builder->run(context);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error, "second: cannot take the lock");
  EXPECT_EQ(started, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(set_up);
}

TEST_F(ShellTest, AFailedSetUpIsAFault) {
  try {
    // A set-up callback returns nothing for success and a text for failure. A failure here leaves
    // as a thrown wm::Fault, so a normal return from run_shell is itself the error that
    // ADD_FAILURE records.
    run_shell([](App&) { return std::optional<std::string>("no main window"); }, {});
    ADD_FAILURE() << "run returned";
  } catch (const wm::Fault& f) {
    EXPECT_STREQ(f.what(), "Failed to setup app: no main window");
  }
}

TEST_F(ShellTest, CreatesALabelledWindowWithItsOptions) {
  assets_->html("/", test_page("await report(location.href);"));
  // The page's first report ends the loop with code 7. As 7 is not the usual success code, the
  // check after the run proves that the code given to exit travels all the way back through
  // run_shell.
  on_report = exit_after(1, reports, 7);
  WindowOptions o = options("main");
  o.min_width = 320;
  o.min_height = 240;
  o.decorations = false;
  o.always_on_top = true;
  o.skip_taskbar = true;
  o.transparent = true;
  std::shared_ptr<Window> made;
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        auto w = app.create_window(o);
        if (!w.ok()) return w.error;
        made = *w.value;
        // A label identifies one window, so a second request with the same options must fail while
        // the first window exists. The error text is searched for a fragment rather than compared
        // whole.
        auto again = app.create_window(o);
        EXPECT_FALSE(again.ok());
        EXPECT_NE(again.error.find("already exists"), std::string::npos);
        // A space in the label alone is enough to refuse the window; the other options are the
        // harness's usual ones. The refusal is an ordinary failed result, so set-up can still
        // succeed afterwards.
        auto bad = options("has space");
        EXPECT_FALSE(app.create_window(bad).ok());
        return std::nullopt;
      },
      {});
  EXPECT_EQ(code, 7);  // the code App::exit asked for
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].window, "main");
  EXPECT_EQ(reports[0].value, "wickmere://localhost/");
  // The shared pointer taken during set-up is still held after the loop has ended, and the label
  // must remain readable through it.
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->label(), "main");
}

TEST_F(ShellTest, WindowReportsItsFlagsAndSize) {
  assets_->html("/", test_page("await report(await call('plugin:window|inner_size', {}));"));
  on_report = exit_after(1, reports);
  WindowOptions o = options("main");
  o.min_width = 320;
  o.min_height = 240;
  o.decorations = false;
  o.always_on_top = true;
  o.skip_taskbar = true;
  std::shared_ptr<gtk::ShellWindow> w;
  run_shell(
      [&](App& app) -> std::optional<std::string> {
        auto made = app.create_window(o);
        if (!made.ok()) return made.error;
        // This cast has no run-time check. It is right only while create_window of this shell
        // hands out gtk::ShellWindow objects; another Window type here would be undefined
        // behaviour, not a null pointer.
        w = std::static_pointer_cast<gtk::ShellWindow>(*made.value);
        GtkWindow* g = w->gtk_window();
        EXPECT_FALSE(gtk_window_get_decorated(g));
        EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(g));
        // GTK 3 has a setter for keeping a window above others but no matching getter, so this
        // flag is asked of the shell's own window while the others are read from GTK directly.
        EXPECT_TRUE(*w->is_always_on_top().value);
        EXPECT_EQ(std::string(gtk_window_get_title(g)), "Test main");
        return std::nullopt;
      },
      {});
  ASSERT_EQ(reports.size(), 1u);
  const double scale = 1;  // Xvfb runs at scale 1
  // The expected 420 x 300 is the size the harness's options ask for. It lies above the 320 x 240
  // minimum, so the minimum must leave it unchanged.
  EXPECT_EQ(reports[0].value, json({{"ok", {{"width", 420 * scale}, {"height", 300 * scale}}}}));
}

TEST_F(ShellTest, ThePageZoomsItsWebView) {
  assets_->html("/", test_page("await report(await call('plugin:webview|set_webview_zoom', {value: 1.5}));"));
  // Declared before the report handler because that handler captures it by reference. Set-up fills
  // it in, and the handler reads it once the page has its answer to the zoom call.
  std::shared_ptr<gtk::ShellWindow> w;
  double zoom = 0;
  on_report = [&](App& app) {
    // The level is read inside the handler, while the loop still runs and the web view exists, and
    // is kept in a plain double for the check after the run.
    zoom = webkit_web_view_get_zoom_level(w->view());
    app.exit(0);
  };
  run_shell(
      [&](App& app) -> std::optional<std::string> {
        auto made = app.create_window(options("main"));
        if (!made.ok()) return made.error;
        w = std::static_pointer_cast<gtk::ShellWindow>(*made.value);
        return std::nullopt;
      },
      {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, json({{"ok", nullptr}}));
  EXPECT_DOUBLE_EQ(zoom, 1.5);
}

TEST_F(ShellTest, MinimumSizeHoldsAgainstSmallerRequests) {
  // Resizing takes effect asynchronously, so the page waits 300 ms before it measures. Read at
  // once, the old 420 x 300 would also pass the lower bounds of 320 and 240, and the test would
  // prove nothing about the smaller request.
  assets_->html("/", test_page(R"(
    await call('plugin:window|set_size', {width: 100, height: 100});
    await new Promise(r => setTimeout(r, 300));
    await report([window.innerWidth, window.innerHeight]);)"));
  on_report = exit_after(1, reports);
  WindowOptions o = options("main");
  o.min_width = 320;
  o.min_height = 240;
  run_shell(
      [&](App& app) -> std::optional<std::string> {
        return app.create_window(o).error.empty() ? std::nullopt : std::optional<std::string>("no window");
      },
      {});
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_TRUE(reports[0].value.is_array());
  EXPECT_GE(reports[0].value[0].get<int>(), 320);
  EXPECT_GE(reports[0].value[1].get<int>(), 240);
}

// A saved size far beyond any screen (an edited or corrupted record) must shrink to the work
// area like any other oversized window, not wrap around to a sliver.
TEST_F(ShellTest, AnOversizedWindowIsFittedToTheWorkArea) {
  // Each large value exceeds 2147483647, the top of a signed 32-bit integer. Converted carelessly,
  // 3000000000 would become -1294967296, 4294967295 would become -1 and 2147483648 would become
  // -2147483648. The last two cases pair a huge side with 700, so each axis is also tried alone.
  const Size cases[] = {{3000000000u, 3000000000u}, {4294967295u, 700u}, {700u, 2147483648u}};
  for (const Size& requested : cases) {
    SCOPED_TRACE(std::to_string(requested.width) + "x" + std::to_string(requested.height));
    // Both results start empty for every case, so a size left from an earlier round cannot satisfy
    // the checks of a later one.
    std::optional<Size> fitted;
    std::optional<Rect> work_area;
    run_shell(
        [&](App& app) -> std::optional<std::string> {
          auto made = app.create_window(options("main"));
          if (!made.ok()) return made.error;
          Window& w = **made.value;
          EXPECT_TRUE(w.set_size(requested).ok());
          // The order matters: the oversized request must first be accepted, then fitted, and only
          // then is the outer size read. The work area comes from the monitor the window is on
          // after the fitting.
          wm::fit_window_to_work_area(w);
          if (auto s = w.outer_size(); s.ok()) fitted = *s.value;
          if (auto m = w.current_monitor(); m.ok()) work_area = m.value->work_area;
          // No page takes part in this test. Exit is asked for within set-up itself, once the
          // measurements are taken, so the run does not wait for a report.
          app.exit(0);
          return std::nullopt;
        },
        {});
    ASSERT_TRUE(fitted && work_area);
    // Only a side that is too large shrinks. For a request of 4294967295 x 700 the width must
    // become that of the work area, while the height stays 700 if the work area is at least that
    // tall.
    EXPECT_EQ(fitted->width, std::min(requested.width, work_area->size.width));
    EXPECT_EQ(fitted->height, std::min(requested.height, work_area->size.height));
  }
}

TEST_F(ShellTest, PageCallsAreAnsweredOkOrError) {
  // Each line: what the page sends, what it must get back.
  assets_->html("/", test_page(R"(
    const results = [];
    results.push(await call('echo', {v: 1}));
    results.push(await call('nope', {}));
    results.push(await raw('{not json'));
    results.push(await raw('{"args": {}}'));
    results.push(await call('bytes', [1, 2, 255]));
    results.push(await call('plugin:app|name', {}));
    results.push(await call('plugin:app|version', {}));
    results.push(await call('plugin:window|maximize', {}));
    results.push(await call('plugin:nothing|here', {}));
    await report(results);)"));
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {{"echo", [](App&, const Call& c) { return Answer::success(c.args); }},
       {"bytes", [](App&, const Call& c) {
          return Answer::success({{"bytes", c.bytes_payload}, {"args", c.args}});
        }}});
  ASSERT_EQ(reports.size(), 1u);
  const json& r = reports[0].value;
  ASSERT_TRUE(r.is_array()) << r.dump();
  // The page awaits each call before sending the next, so the nine entries stand in sending order
  // and r[i] belongs to the i-th push. One call left without an answer would keep the page from
  // reporting at all.
  ASSERT_EQ(r.size(), 9u) << r.dump();
  EXPECT_EQ(r[0], json({{"ok", {{"v", 1}}}}));
  // An unknown plain command is reported as not found, while an unknown plugin command, as in
  // r[8], gets the same refusal as a known but forbidden one. The permission check thus answers
  // before anyone learns whether such a plugin exists.
  EXPECT_EQ(r[1], json({{"error", "Command nope not found"}}));
  // The first of these is not JSON and the second names no command. Only the presence of an error
  // is checked, so the wording may change, but both must be answered.
  EXPECT_TRUE(r[2].contains("error"));
  EXPECT_TRUE(r[3].contains("error"));
  // Arguments sent as the array [1, 2, 255] reach the handler marked as a bytes payload, with
  // their numbers unchanged. The handler echoes the mark and the arguments so that both can be
  // compared.
  EXPECT_EQ(r[4], json({{"ok", {{"bytes", true}, {"args", {1, 2, 255}}}}}));
  EXPECT_EQ(r[5], json({{"ok", "Wickmere"}}));
  EXPECT_EQ(r[6], json({{"ok", "1.0.12"}}));
  EXPECT_EQ(r[7], json({{"error", "Command plugin:window|maximize not allowed by ACL"}}));
  EXPECT_EQ(r[8], json({{"error", "Command plugin:nothing|here not allowed by ACL"}}));
}

TEST_F(ShellTest, WidgetIsRefusedWhatOnlyTheMainWindowMayCall) {
  assets_->html("/widget", test_page(R"(
    await report([await call('plugin:updater|check', {}), await call('plugin:window|minimize', {}),
                  await call('plugin:window|is_visible', {}), await call('store_get', {key: 'K'})]);)"));
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        // The page was registered as "/widget" but is opened with a query string, so the test also
        // relies on the asset lookup ignoring the query. The label, not the address, is what sets
        // this window apart from "main".
        return app.create_window(options("widget-campaign-hud", "/widget?widget=campaign-hud")).ok()
                   ? std::nullopt
                   : std::optional<std::string>("no window");
      },
      {{"store_get", [](App&, const Call&) { return Answer::success(nullptr); }}});
  ASSERT_EQ(reports.size(), 1u);
  const json& r = reports[0].value;
  EXPECT_EQ(r[0], json({{"error", "Command plugin:updater|check not allowed by ACL"}}));
  EXPECT_EQ(r[1], json({{"error", "Command plugin:window|minimize not allowed by ACL"}}));
  // Refusals are made per command, not per plugin: the widget may ask whether its window is
  // visible although minimize of the same plugin is refused just above.
  EXPECT_EQ(r[2], json({{"ok", true}}));
  EXPECT_EQ(r[3], json({{"ok", nullptr}}));
}

// A page with a bridge that reports every delivery, then tells the host it is ready.
std::string listening_page(const std::string& then) {
  // The order of steps is essential. The bridge must exist before anything can be delivered, the
  // listener is registered before the page declares itself ready, and the 'ready' report comes
  // last, so a host that sees it may emit at once. Code passed in `then` runs after that report.
  return test_page(R"(
    window.__WICKMERE_BRIDGE__ = { deliver(m) { report({delivered: m}); } };
    await call('plugin:event|listen', {event: 'ping'});
    await call('plugin:event|ready', {});
    await report('ready');
    )" + then);
}

TEST_F(ShellTest, AnEmittedEventReachesEveryWindowTheSenderIncluded) {
  assets_->html("/", listening_page(""));
  assets_->html("/widget", listening_page(""));
  // Once both pages are ready, main emits; then both deliveries must come back.
  size_t ready = 0;
  bool emitted = false;
  on_report = [&](App& app) {
    // The handler looks at the newest report only, and counts the plain text 'ready' separately
    // from deliveries, which are objects. Emitting after the first 'ready' would risk missing the
    // page that has not yet registered its listener.
    const auto& last = reports.back();
    if (last.value == "ready" && ++ready == 2 && !emitted) {
      emitted = true;
      app.emit("ping", {{"n", 1}});
    }
    size_t delivered = 0;
    for (const auto& r : reports) delivered += r.value.is_object() && r.value.contains("delivered");
    if (delivered >= 2) app.exit(0);
  };
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        if (!app.create_window(options("main")).ok()) return "no main";
        if (!app.create_window(options("widget-hud", "/widget")).ok()) return "no widget";
        return std::nullopt;
      },
      {});
  EXPECT_EQ(code, 0);
  std::set<std::string> got;
  for (const auto& r : reports)
    if (r.value.is_object() && r.value.contains("delivered")) {
      got.insert(r.window);
      // The comparison covers the whole message, so an event sent to all windows must carry no
      // "target" key.
      EXPECT_EQ(r.value["delivered"], json({{"kind", "event"}, {"event", "ping"}, {"payload", {{"n", 1}}}}));
    }
  EXPECT_EQ(got, (std::set<std::string>{"main", "widget-hud"}));
}

TEST_F(ShellTest, EmitFromAPageReachesItselfAndEmitToOnlyItsTarget) {
  // main waits until all three pages listen, then sends one event to widget-a and one to all.
  assets_->html("/", listening_page(R"(
    while (!(await call('all_ready', {})).ok) await new Promise(r => setTimeout(r, 50));
    await call('plugin:event|emit_to', {target: 'widget-a', event: 'ping', payload: 'to-a'});
    await call('plugin:event|emit', {event: 'ping', payload: 'all'});)"));
  assets_->html("/widget", listening_page(""));
  // A multiset of window and message pairs ignores the order in which windows report, which is not
  // fixed, yet still shows a message that arrived twice.
  auto delivered = [&] {
    std::multiset<std::pair<std::string, json>> got;
    for (const auto& r : reports)
      if (r.value.is_object() && r.value.contains("delivered")) got.insert({r.window, r.value["delivered"]});
    return got;
  };
  on_report = [&](App& app) {
    // Four deliveries are expected: three from the event sent to all and one from the event aimed
    // at widget-a.
    if (delivered().size() >= 4) app.exit(0);
  };
  // This count backs the all_ready command, which the main page polls every 50 ms. A failure
  // answer has no `ok` member, so the page keeps looping; success must carry true, because a null
  // `ok` would also count as false and the loop would never end.
  auto ready_count = [&] {
    size_t n = 0;
    for (const auto& r : reports) n += r.value == "ready";
    return n;
  };
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        for (auto [label, url] : {std::pair{"main", "/"}, {"widget-a", "/widget"}, {"widget-b", "/widget"}})
          if (!app.create_window(options(label, url)).ok()) return "no window";
        return std::nullopt;
      },
      {{"all_ready", [&](App&, const Call&) {
          return ready_count() == 3 ? Answer::success(true) : Answer::failure("not yet");
        }}});
  EXPECT_EQ(code, 0);
  auto event = [](const char* payload, std::optional<std::string> target) {
    json m = {{"kind", "event"}, {"event", "ping"}, {"payload", payload}};
    if (target) m["target"] = *target;
    return m;
  };
  const std::multiset<std::pair<std::string, json>> want = {{"main", event("all", std::nullopt)},
                                                            {"widget-a", event("all", std::nullopt)},
                                                            {"widget-b", event("all", std::nullopt)},
                                                            {"widget-a", event("to-a", "widget-a")}};
  EXPECT_EQ(delivered(), want);
}

TEST_F(ShellTest, ServesAssetsWithStatusTypeAndHeaders) {
  // Modules load only when served with a script type, which shows the type reached WebKit.
  assets_->html("/", test_page(R"(
    const a = await fetch('/data.json');
    const b = await fetch('/missing');
    const good = await import('/good.js').then(m => m.value, e => 'failed');
    const bad = await import('/bad.js').then(m => m.value, e => 'failed');
    await report([a.status, a.headers.get('x-test'), await a.text(), b.status, good, bad]);)"));
  auto file = [](const std::string& mime, const std::string& body,
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
    return AssetResponse{200, mime, {body.begin(), body.end()}, std::move(headers)};
  };
  const std::string data = R"({"a":1})";
  assets_->files["/data.json"] = file("application/json", data, {{"X-Test", "yes"}});
  assets_->files["/good.js"] = file("text/javascript", "export const value = 'loaded';");
  // The body is identical to that of /good.js and only the type differs, so a failed import can be
  // put down to the type and not to the script. The 404 beside it comes from a path that has no
  // entry in the files.
  assets_->files["/bad.js"] = file("text/plain", "export const value = 'loaded';");
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, json({200, "yes", data, 404, "loaded", "failed"}));
}

TEST_F(ShellTest, NavigationAwayFromTheOwnOriginIsRefused) {
  // The wait after setting location.href gives the navigation time to happen; an immediate report
  // would say "stayed" whatever the rule did. Session storage outlives a reload, so if the refusal
  // made the page load afresh, the second run would report "again" and fail the comparison.
  assets_->html("/", test_page(R"(
    if (sessionStorage.getItem('tried')) { await report({again: location.href}); return; }
    sessionStorage.setItem('tried', '1');
    location.href = 'http://127.0.0.1:9/elsewhere';
    await new Promise(r => setTimeout(r, 700));
    await report({stayed: location.href});)"));
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, json({{"stayed", "wickmere://localhost/"}}));
}

// The opener's page script hands outside links to the host; the page itself stays.
TEST_F(ShellTest, OutsideLinksGoToTheOpener) {
  assets_->html("/", test_page(R"(
    const link = (href, target) => {
      const a = document.createElement('a');
      a.href = href;
      a.target = target;
      a.textContent = href;
      document.body.append(a);
      return a;
    };
    link('https://example.com/same-window', '').click();
    link('file:///etc/passwd', '_blank').click();
    const cancelled = link('https://example.com/cancelled', '_blank');
    cancelled.addEventListener('click', e => e.preventDefault());
    cancelled.click();
    link('https://example.com/new-window', '_blank').click();
    await new Promise(r => setTimeout(r, 300));
    await report(location.href);)"));
  // The opener's callback writes here instead of starting a browser. It is captured by reference,
  // so the vector must outlive the run, and comparing it as a sequence also checks the order of
  // the clicks.
  std::vector<std::string> opened;
  plugins_.push_back(make_opener_plugin_with(true, [&](const std::string& url) {
    opened.push_back(url);
    return ok_status();
  }));
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, "wickmere://localhost/");
  // The same-window link is refused by the navigation rule and handed over too; the file link
  // is outside the opener's scope and the cancelled one never left the page.
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://example.com/same-window", "https://example.com/new-window"}));
}

// Sizes cross the shell in physical pixels: at scale 2 a 420 x 300 window is 840 x 600.
TEST_F(ShellTest, PhysicalPixelsFollowTheScaleFactor) {
  // GDK takes its scale from the environment when the display is opened. Once an earlier test in
  // the same process has opened it, setting the variable has no effect, so this test needs a
  // process of its own to run at all.
  if (gdk_display_get_default()) GTEST_SKIP() << "GTK already started in this process at another scale";
  setenv("GDK_SCALE", "2", 1);
  assets_->html("/", test_page(R"(
    await report([await call('plugin:window|inner_size', {}), await call('plugin:window|scale_factor', {}),
                  (await call('plugin:window|primary_monitor', {})).ok.size]);)"));
  on_report = exit_after(1, reports);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {});
  // Cleared before the assertions, because a failing ASSERT returns from the test at once and
  // would leave the variable set for whatever runs next in this process.
  unsetenv("GDK_SCALE");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value[0], json({{"ok", {{"width", 840}, {"height", 600}}}}));
  EXPECT_EQ(reports[0].value[1], json({{"ok", 2.0}}));
  // GDK measures monitors in logical pixels, 960 x 540 at scale 2, so the shell must multiply by
  // the scale to answer 1920 x 1080.
  EXPECT_EQ(reports[0].value[2], json({{"width", 1920}, {"height", 1080}}));  // the whole Xvfb screen
}

// The file dialog answers null when the user cancels it.
TEST_F(ShellTest, ACancelledFileDialogAnswersNull) {
  // With the portal in use, the chooser may be shown by another process, where the search through
  // this process's own toplevel windows would not find it.
  setenv("GTK_USE_PORTAL", "0", 1);
  assets_->html("/", test_page(R"(
    await report(await call('plugin:dialog|open',
                            {multiple: true, filters: [{name: 'Builds', extensions: ['xml', 'txt']}]}));)"));
  plugins_.push_back(make_dialog_plugin());
  on_report = exit_after(1, reports);
  // Cancels the dialog as soon as it is on screen.
  guint canceller = g_timeout_add(
      100,
      [](gpointer) -> gboolean {
        GList* all = gtk_window_list_toplevels();
        for (GList* w = all; w; w = w->next)
          if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
        // Frees only the list; the windows in it belong to GTK. The timer then stays active, since
        // the dialog may not be up at the first tick.
        g_list_free(all);
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {});
  // The timer never ends by itself and hangs on the default main loop, so without this it would go
  // on cancelling file dialogs in later tests.
  g_source_remove(canceller);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].value, json({{"ok", nullptr}}));
}

// A message dialog answers whether it was confirmed.
TEST_F(ShellTest, AMessageDialogAnswersItsChoice) {
  // The calls are awaited one after another, so two dialogs are never open together and the timer
  // can tell them apart by counting. The last call has no message and must be answered with an
  // error.
  assets_->html("/", test_page(R"(
    await report([await call('plugin:dialog|message', {message: '<b>not markup</b>', cancelLabel: 'No'}),
                  await call('plugin:dialog|message', {message: 'Done', kind: 'warning'}),
                  await call('plugin:dialog|message', {})]);)"));
  plugins_.push_back(make_dialog_plugin());
  on_report = exit_after(1, reports);
  // Refuses the first dialog, confirms the second.
  int seen = 0;
  guint answerer = g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        // The callback has to be a plain C function and cannot capture, so the counter arrives as
        // a pointer. It is raised after each use: at 0 the dialog is cancelled, from 1 on it is
        // confirmed.
        auto* seen = static_cast<int*>(data);
        GList* all = gtk_window_list_toplevels();
        for (GList* w = all; w; w = w->next)
          if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            gtk_dialog_response(GTK_DIALOG(w->data), (*seen)++ == 0 ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
        g_list_free(all);
        return G_SOURCE_CONTINUE;
      },
      &seen);
  run_shell(
      [&](App& app) {
        return app.create_window(options("main")).ok() ? std::nullopt
                                                       : std::optional<std::string>("no window");
      },
      {});
  // Must happen before the test returns, because the timer holds a pointer to the local counter.
  g_source_remove(answerer);
  ASSERT_EQ(reports.size(), 1u);
  const json& r = reports[0].value;
  EXPECT_EQ(r[0], json({{"ok", false}}));
  EXPECT_EQ(r[1], json({{"ok", true}}));
  EXPECT_TRUE(r[2].contains("error"));
}

TEST_F(ShellTest, ClosingAWindowSendsTheCloseRequestToTheHandler) {
  assets_->html("/", test_page("await call('plugin:window|close', {});"));
  // This page never reports, so the destroyed event is the only thing here that ends the run with
  // code 3. Closing must therefore go all the way from the page's call to the window's end.
  on_event = [](App& app, Window&, const WindowEvent& e) {
    if (e.kind == WindowEventKind::Destroyed) app.exit(3);
  };
  const int code = run_shell(
      [&](App& app) -> std::optional<std::string> {
        app.create_window(options("main"));
        return std::nullopt;
      },
      {}, 8000);
  EXPECT_EQ(code, 3);
  // The harness's handler saw the request, then the window went away.
  auto has = [&](WindowEventKind k) {
    for (const auto& [label, kind] : window_events)
      if (label == "main" && kind == k) return true;
    return false;
  };
  EXPECT_TRUE(has(WindowEventKind::CloseRequested));
  EXPECT_TRUE(has(WindowEventKind::Destroyed));
}

}  // namespace
}  // namespace wm::shell::testing
