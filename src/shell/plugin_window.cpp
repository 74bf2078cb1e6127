#include "shell/plugin_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "shell/plugin_ipc.h"

namespace wm::shell {

json monitor_json(const Monitor& m) {
  auto rect = [](const Rect& r) {
    return json{{"position", {{"x", r.position.x}, {"y", r.position.y}}},
                {"size", {{"width", r.size.width}, {"height", r.size.height}}}};
  };
  json j = rect(m.rect);
  j["name"] = m.name;
  j["workArea"] = rect(m.work_area);
  j["scaleFactor"] = m.scale_factor;
  return j;
}

namespace {

template <class T>
Answer answer(const Result<T>& r) {
  return r.ok() ? Answer::success(json(*r.value)) : Answer::failure(r.error);
}
Answer done(const Status& s) { return s.ok() ? Answer::success() : Answer::failure(s.error); }
Answer answer(const Result<Position>& r) {
  return r.ok() ? Answer::success({{"x", r.value->x}, {"y", r.value->y}}) : Answer::failure(r.error);
}
Answer answer(const Result<Size>& r) {
  return r.ok() ? Answer::success({{"width", r.value->width}, {"height", r.value->height}})
                : Answer::failure(r.error);
}
Answer answer(const Result<Monitor>& r) {
  return r.ok() ? Answer::success(monitor_json(*r.value)) : Answer::failure(r.error);
}

std::string arg_error(const std::string& op, const char* key, const char* expected) {
  return std::string("invalid args `") + key + "` for command `" + op + "`: expected " + expected;
}

// The numbers of a size or position, at the top of the arguments or inside `value`.
const json& value_object(const json& args) {
  auto v = args.find("value");
  return v != args.end() && v->is_object() ? *v : args;
}

std::optional<double> number(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  const double d = it->get<double>();
  return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

bool is_logical(const json& args) {
  auto check = [](const json& j) {
    auto l = j.find("logical");
    return l != j.end() && l->is_boolean() && l->get<bool>();
  };
  return check(args) || check(value_object(args));
}

// The grants say what a window may call, not on which window: only the main window manages
// others, so a widget cannot move, hide or close the main window (closing it ends the program).
std::optional<std::string> target_refused(const Call& call, const std::string& target) {
  if (call.window_label == "main" || target == call.window_label) return std::nullopt;
  return "Command " + call.name + " not allowed by ACL on window " + target;
}

double scale_of(Window& w) {
  auto s = w.scale_factor();
  return s.ok() && *s.value > 0 ? *s.value : 1.0;
}

}  // namespace

bool handle_window_op(App& app, Call& call) {
  const OpName parts = split_op(call.name);
  const std::string& op = parts.op;
  const json& args = args_object(call);
  auto reply = [&](Answer a) { call.reply(std::move(a)); };

  // Ops that need no window.
  if (op == "get_all_windows") {
    json labels = json::array();
    for (const auto& w : app.windows()) labels.push_back(w->label());
    reply(Answer::success(std::move(labels)));
    return true;
  }
  if (op == "available_monitors") {
    auto r = app.available_monitors();
    if (!r.ok()) return reply(Answer::failure(r.error)), true;
    json list = json::array();
    for (const auto& m : *r.value) list.push_back(monitor_json(m));
    reply(Answer::success(std::move(list)));
    return true;
  }
  if (op == "primary_monitor") return reply(answer(app.primary_monitor())), true;
  if (op == "cursor_position" || op == "monitor_from_point" || op == "activity_name" ||
      op == "scene_identifier") {
    reply(Answer::failure("window operation " + op + " is not available on this platform"));
    return true;
  }

  std::string label = call.window_label;
  if (auto l = args.find("label"); l != args.end() && !l->is_null()) {
    if (!l->is_string()) return reply(Answer::failure(arg_error(op, "label", "a window label"))), true;
    label = l->get<std::string>();
  }
  if (auto refused = target_refused(call, label)) return reply(Answer::failure(*refused)), true;
  auto window = app.get_window(label);
  if (!window) {
    // Unknown ops stay "not found" whatever the label says.
    static const char* const known[] = {"show",
                                        "hide",
                                        "close",
                                        "minimize",
                                        "unminimize",
                                        "set_focus",
                                        "set_always_on_top",
                                        "set_ignore_cursor_events",
                                        "set_size",
                                        "set_position",
                                        "outer_position",
                                        "outer_size",
                                        "inner_size",
                                        "inner_position",
                                        "is_visible",
                                        "is_minimized",
                                        "is_maximized",
                                        "is_focused",
                                        "is_always_on_top",
                                        "is_decorated",
                                        "is_resizable",
                                        "is_closable",
                                        "is_enabled",
                                        "is_maximizable",
                                        "is_minimizable",
                                        "is_fullscreen",
                                        "current_monitor",
                                        "scale_factor",
                                        "title",
                                        "theme",
                                        "toggle_maximize",
                                        "internal_toggle_maximize",
                                        "start_dragging"};
    for (const char* k : known)
      if (op == k) return reply(Answer::failure("window " + label + " not found")), true;
    return false;
  }
  Window& w = *window;
  auto flag = [&](auto setter) {
    auto v = args.find("value");
    if (v == args.end() || !v->is_boolean())
      return reply(Answer::failure(arg_error(op, "value", "a boolean")));
    reply(done(setter(v->get<bool>())));
  };

  if (op == "show")
    reply(done(w.show()));
  else if (op == "hide")
    reply(done(w.hide()));
  else if (op == "close")
    reply(done(w.close()));
  else if (op == "minimize")
    reply(done(w.minimize()));
  else if (op == "unminimize")
    reply(done(w.unminimize()));
  else if (op == "set_focus")
    reply(done(w.set_focus()));
  else if (op == "toggle_maximize")
    reply(done(w.toggle_maximize()));
  else if (op == "internal_toggle_maximize") {
    // The drag region's double click: nothing for a window that cannot be resized.
    auto resizable = w.is_resizable();
    reply(resizable.ok() && !*resizable.value ? Answer::success() : done(w.toggle_maximize()));
  } else if (op == "start_dragging")
    reply(done(w.start_dragging()));
  else if (op == "set_always_on_top")
    flag([&](bool on) { return w.set_always_on_top(on); });
  else if (op == "set_ignore_cursor_events")
    flag([&](bool on) { return w.set_ignore_cursor_events(on); });
  else if (op == "set_size") {
    const json& v = value_object(args);
    auto width = number(v, "width"), height = number(v, "height");
    if (!width || !height || *width < 1 || *height < 1)
      return reply(Answer::failure(arg_error(op, "value", "a size with a positive width and height"))), true;
    const double f = is_logical(args) ? scale_of(w) : 1.0;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    // Clamped as doubles: rounding a huge value to an integer first would be undefined.
    reply(done(w.set_size({static_cast<uint32_t>(std::clamp(std::round(*width * f), 1.0, kMax)),
                           static_cast<uint32_t>(std::clamp(std::round(*height * f), 1.0, kMax))})));
  } else if (op == "set_position") {
    const json& v = value_object(args);
    auto x = number(v, "x"), y = number(v, "y");
    if (!x || !y) return reply(Answer::failure(arg_error(op, "value", "a position with x and y"))), true;
    const double f = is_logical(args) ? scale_of(w) : 1.0;
    constexpr double kLo = std::numeric_limits<int32_t>::min(), kHi = std::numeric_limits<int32_t>::max();
    reply(done(w.set_position({static_cast<int32_t>(std::clamp(std::round(*x * f), kLo, kHi)),
                               static_cast<int32_t>(std::clamp(std::round(*y * f), kLo, kHi))})));
  } else if (op == "outer_position")
    reply(answer(w.outer_position()));
  else if (op == "inner_position")
    reply(answer(w.inner_position()));
  else if (op == "outer_size")
    reply(answer(w.outer_size()));
  else if (op == "inner_size")
    reply(answer(w.inner_size()));
  else if (op == "is_visible")
    reply(answer(w.is_visible()));
  else if (op == "is_minimized")
    reply(answer(w.is_minimized()));
  else if (op == "is_maximized")
    reply(answer(w.is_maximized()));
  else if (op == "is_focused")
    reply(answer(w.is_focused()));
  else if (op == "is_always_on_top")
    reply(answer(w.is_always_on_top()));
  else if (op == "is_decorated")
    reply(answer(w.is_decorated()));
  else if (op == "is_resizable")
    reply(answer(w.is_resizable()));
  else if (op == "is_closable" || op == "is_enabled" || op == "is_maximizable" || op == "is_minimizable")
    reply(Answer::success(true));
  else if (op == "is_fullscreen")
    reply(Answer::success(false));
  else if (op == "theme")
    reply(Answer::success(nullptr));
  else if (op == "current_monitor")
    reply(answer(w.current_monitor()));
  else if (op == "scale_factor")
    reply(answer(w.scale_factor()));
  else if (op == "title")
    reply(answer(w.title()));
  else
    return false;
  return true;
}

bool handle_webview_op(App& app, Call& call) {
  const OpName parts = split_op(call.name);
  const std::string& op = parts.op;
  const json& args = args_object(call);
  if (op == "get_all_webviews") {
    json labels = json::array();
    for (const auto& w : app.windows()) labels.push_back(w->label());
    call.reply(Answer::success(std::move(labels)));
    return true;
  }
  if (op != "set_webview_zoom" && op != "webview_position" && op != "webview_size" &&
      op != "internal_toggle_devtools")
    return false;
  std::string label = call.webview_label.empty() ? call.window_label : call.webview_label;
  if (auto l = args.find("label"); l != args.end() && l->is_string()) label = l->get<std::string>();
  if (auto refused = target_refused(call, label)) return call.reply(Answer::failure(*refused)), true;
  auto w = app.get_window(label);
  if (!w) return call.reply(Answer::failure("webview " + label + " not found")), true;
  if (op == "set_webview_zoom") {
    auto v = number(args, "value");
    if (!v || *v <= 0 || *v > 20)
      return call.reply(Answer::failure(arg_error(op, "value", "a zoom factor above 0 and at most 20"))),
             true;
    call.reply(done(w->set_zoom(*v)));
  } else if (op == "webview_position") {
    // The web view fills its window.
    call.reply(Answer::success({{"x", 0}, {"y", 0}}));
  } else if (op == "webview_size") {
    call.reply(answer(w->inner_size()));
  } else {
    call.reply(Answer::failure("the developer tools are not available in this build"));
  }
  return true;
}

}  // namespace wm::shell
