#include "overlay/overlay_commands.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/command_line.h"
#include "core/folders.h"
#include "core/paths.h"
#include "overlay/capture_hiding.h"
#include "overlay/checks.h"
#include "overlay/discovery.h"
#include "text/utf8.h"

namespace wm {
namespace {

namespace ov = overlay;
using shell::Answer;

std::atomic<ov::WindowSystem*> test_window_system{nullptr};

std::shared_ptr<OverlayState> overlay_state(shell::App& app) {
  auto state = app.states().get<OverlayState>();
  if (!state) throw std::runtime_error("the overlay state is not registered");
  return state;
}

ov::WindowSystem& window_system_or_throw() {
  auto* ws = overlay_window_system();
  if (!ws) throw std::runtime_error(ov::kNoWindowSystemError);
  return *ws;
}

json window_info_json(const ov::WindowInfo& info) {
  json rect = json::object();
  rect["x"] = info.rect.x;
  rect["y"] = info.rect.y;
  rect["width"] = info.rect.width;
  rect["height"] = info.rect.height;
  json out = json::object();
  out["hwnd"] = info.hwnd;
  out["title"] = info.title;
  out["rect"] = std::move(rect);
  return out;
}

// The active game's window, searched with the active-game lock held.
std::optional<ov::WindowInfo> find_active_game(const OverlayState& state, ov::WindowSystem& ws) {
  std::lock_guard lock(state.active_game_mutex());
  return ov::find_window_for_game(ws, state.active_game_unlocked());
}

bool exe_name_is_game(const std::optional<std::string>& exe) {
  return exe && ov::executable_looks_like_game(exe);
}

// Answers one field of a chord: a boolean.
bool chord_flag(const Args& args, const json& v, const char* field) {
  if (!v.is_boolean()) {
    const std::string got = v.is_null() ? "null" : v.is_string() ? "string " + v.dump() : v.type_name();
    args.fail("chords", "invalid type: " + got + ", expected a boolean for `" + field + "`");
  }
  return v.get<bool>();
}

uint32_t chord_vk(const Args& args, const json& v) {
  if (v.is_number_unsigned() && v.get<uint64_t>() <= UINT32_MAX)
    return static_cast<uint32_t>(v.get<uint64_t>());
  if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= UINT32_MAX)
    return static_cast<uint32_t>(v.get<int64_t>());
  if (v.is_number()) args.fail("chords", "invalid value: " + v.dump() + ", expected u32 for `vk`");
  args.fail("chords", std::string("invalid type: ") + v.type_name() + ", expected u32 for `vk`");
}

std::optional<std::string> documents_folder() {
  auto d = folders::documents();
  if (!d) return std::nullopt;
  return path_to_utf8(*d);
}

// The Documents folders inside the running game's compatibility prefix, one per user folder.
std::vector<std::string> prefix_documents(std::string_view game) {
  std::vector<std::string> out;
  auto* ws = overlay_window_system();
  if (!ws) return out;
  const auto window = ov::find_window_for_game(*ws, game);
  if (!window) return out;
  const auto prefix = ws->process_prefix(ws->process_id(window->hwnd));
  if (!prefix) return out;
  std::error_code ec;
  const std::filesystem::path users = path_from_utf8(*prefix) / "drive_c" / "users";
  for (auto it = std::filesystem::directory_iterator(users, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().filename() == "Public") continue;
    out.push_back(path_to_utf8(it->path() / "Documents"));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string folder_name(std::string_view game) { return ov::game_display_name(game); }

std::mutex clipboard_mutex;

Answer set_click_through(CommandContext& ctx) {
  const bool enabled = ctx.args.boolean("enabled");
  auto state = overlay_state(ctx.app);
  auto window = ctx.app.get_window(ctx.window_label);
  if (!window) return Answer::failure("current webview is not a WebviewWindow");
  const auto status = window->set_ignore_cursor_events(enabled);
  if (!status.ok()) return Answer::failure(status.error);
  state->set_click_through(enabled);
  return Answer::success();
}

Answer get_overlay_status(CommandContext& ctx) {
  auto state = overlay_state(ctx.app);
  const bool standalone = standalone_mode();
  auto* ws = overlay_window_system();
  if (!ws && !standalone) return Answer::failure(ov::kNoWindowSystemError);
  return Answer::success(to_json(overlay_status(*state, ws, standalone)));
}

Answer attach_to_game(CommandContext& ctx) {
  auto state = overlay_state(ctx.app);
  auto& ws = window_system_or_throw();
  const auto found = find_active_game(*state, ws);
  if (!found) return Answer::failure(ov::game_display_name(state->active_game()) + " window not found");
  state->set_attached(found->hwnd);
  ov::set_hook_foreground_target(found->hwnd);
  return Answer::success(window_info_json(*found));
}

}  // namespace

ov::WindowSystem* overlay_window_system() {
  if (auto* ws = test_window_system.load()) return ws;
  return ov::system_window_system();
}
void use_window_system(ov::WindowSystem* ws) { test_window_system.store(ws); }

bool standalone_mode(bool env_present, const std::vector<std::string>& arguments) {
  if (env_present) return true;
  for (const auto& a : arguments)
    if (a == "--no-detect") return true;
  return false;
}

bool standalone_mode() {
  return standalone_mode(environment_utf8("TALLOWMARK_NO_DETECT").has_value(), command_line());
}

json to_json(const OverlayStatus& s) {
  json out = json::object();
  out["attached"] = s.attached;
  out["clickThrough"] = s.click_through;
  out["gameRunning"] = s.game_running;
  out["standalone"] = s.standalone;
  out["transparent"] = s.transparent;
  out["gameElevated"] = s.game_elevated;
  return out;
}

OverlayStatus overlay_status(const OverlayState& state, ov::WindowSystem* ws, bool standalone) {
  OverlayStatus s;
  const auto window = state.attached();
  s.click_through = state.click_through();
  s.attached = window && ws && ov::is_window_alive(*ws, *window);
  s.standalone = standalone;
  s.game_running = s.attached || s.standalone;
  if (!s.game_running && ws) s.game_running = find_active_game(state, *ws).has_value();
  s.game_elevated = s.attached && ov::game_above_us(*ws, *window);
  return s;
}

bool game_or_app_in_front(const OverlayState& state, ov::WindowSystem& ws, bool without_game, uint32_t own) {
  std::optional<ov::WindowHandle> game = state.attached();
  if (game && !ov::is_window_alive(ws, *game)) game.reset();
  const ov::WindowHandle front = ov::foreground_window(ws);
  const uint32_t front_pid = front ? ov::window_process_id(ws, front) : 0;
  const auto exe = front_pid ? ws.process_executable(front_pid) : std::nullopt;
  const uint32_t game_pid = game ? ov::window_process_id(ws, *game) : 0;

  if (without_game && !game) return true;
  if (game && (front == 0 || front == *game || front_pid == 0 || game_pid == 0 || front_pid == own ||
               front_pid == game_pid))
    return true;
  if (!game && (front_pid == 0 || front == 0 || !exe || front_pid == own)) return true;
  return exe_name_is_game(exe);
}

std::vector<ov::KeyChord> decode_trigger_chords(const Args& args) {
  const json* list = args.raw("chords", true);
  if (!list->is_array())
    args.fail("chords", std::string("invalid type: ") + list->type_name() + ", expected a sequence");
  std::vector<ov::KeyChord> out;
  out.reserve(list->size());
  for (const json& entry : *list) {
    ov::KeyChord chord;
    if (entry.is_array()) {
      if (entry.size() != 4)
        args.fail("chords", "invalid length " + std::to_string(entry.size()) +
                                ", expected struct TriggerChord with 4 elements");
      chord.vk = chord_vk(args, entry[0]);
      chord.ctrl = chord_flag(args, entry[1], "ctrl");
      chord.shift = chord_flag(args, entry[2], "shift");
      chord.alt = chord_flag(args, entry[3], "alt");
    } else if (entry.is_object()) {
      for (const char* field : {"vk", "ctrl", "shift", "alt"})
        if (!entry.contains(field)) args.fail("chords", std::string("missing field `") + field + "`");
      chord.vk = chord_vk(args, entry["vk"]);
      chord.ctrl = chord_flag(args, entry["ctrl"], "ctrl");
      chord.shift = chord_flag(args, entry["shift"], "shift");
      chord.alt = chord_flag(args, entry["alt"], "alt");
    } else {
      args.fail("chords",
                std::string("invalid type: ") + entry.type_name() + ", expected struct TriggerChord");
    }
    out.push_back(chord);
  }
  return out;
}

std::string game_config_file_name(std::string_view game) {
  return game == "poe1" ? "production_Config.ini" : "poe2_production_Config.ini";
}

bool game_in_exclusive_fullscreen(const std::optional<std::string>& documents,
                                  const std::vector<std::string>& extra_documents, std::string_view game) {
  std::vector<std::string> places;
  if (documents) places.push_back(*documents);
  places.insert(places.end(), extra_documents.begin(), extra_documents.end());
  for (const auto& docs : places) {
    const auto path =
        path_from_utf8(docs) / "My Games" / path_from_utf8(folder_name(game)) / game_config_file_name(game);
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) continue;
    // The first configuration file found is the game's; later places are not looked at.
    return ov::config_says_exclusive_fullscreen(wm::text::utf8_lossy(text.str()));
  }
  return false;
}

void register_overlay_commands(CommandTable& table) {
  table.add("find_game_window", Runs::MainThread, [](CommandContext& ctx) {
    auto state = overlay_state(ctx.app);
    const auto found = find_active_game(*state, window_system_or_throw());
    return found ? Answer::success(window_info_json(*found)) : Answer::success(nullptr);
  });
  table.add("set_active_game", Runs::MainThread, [](CommandContext& ctx) {
    std::string game = ctx.args.text("game");
    overlay_state(ctx.app)->set_active_game(std::move(game));
    return Answer::success();
  });
  table.add("attach_to_game", Runs::MainThread, attach_to_game);
  table.add("detach_from_game", Runs::MainThread, [](CommandContext& ctx) {
    overlay_state(ctx.app)->set_attached(std::nullopt);
    ov::set_hook_foreground_target(0);
    return Answer::success();
  });
  table.add("set_click_through", Runs::MainThread, set_click_through);
  table.add("game_or_app_in_front", Runs::MainThread, [](CommandContext& ctx) {
    const bool without_game = ctx.args.boolean("withoutGame");
    auto state = overlay_state(ctx.app);
    return Answer::success(game_or_app_in_front(*state, window_system_or_throw(), without_game,
                                                static_cast<uint32_t>(::getpid())));
  });
  table.add("get_overlay_status", Runs::MainThread, get_overlay_status);
  table.add("focus_game", Runs::MainThread, [](CommandContext& ctx) {
    const auto window = overlay_state(ctx.app)->attached();
    auto* ws = overlay_window_system();
    if (!window || !ws || !ov::is_window_alive(*ws, *window)) return Answer::success(false);
    return Answer::success(ov::focus_window(*ws, *window));
  });
  table.add("set_capture_hidden", Runs::MainThread, [](CommandContext& ctx) {
    // The flag is for widget windows opened later; the ones open now are changed here, after
    // the flag's lock is released. A window that cannot be changed is left as it is.
    const bool hidden = ctx.args.boolean("hidden");
    overlay_state(ctx.app)->set_capture_hidden(hidden);
    for (const auto& window : ctx.app.windows())
      if (window) ov::set_window_capture_hidden(*window, hidden);
    return Answer::success();
  });
  table.add("set_overlay_triggers", Runs::MainThread, [](CommandContext& ctx) {
    ov::set_trigger_chords(decode_trigger_chords(ctx.args));
    return Answer::success();
  });
  table.add("game_in_exclusive_fullscreen", Runs::MainThread, [](CommandContext& ctx) {
    const std::string game = ctx.args.text("game");
    return Answer::success(game_in_exclusive_fullscreen(documents_folder(), prefix_documents(game), game));
  });
  table.add("copy_text", Runs::MainThread, [](CommandContext& ctx) {
    const std::string text = ctx.args.text("text");
    // One clipboard for the process; the lock is not held by anything that can fail to release.
    std::lock_guard lock(clipboard_mutex);
    if (auto error = ctx.app.set_clipboard_text(text)) return Answer::failure(*error);
    return Answer::success();
  });
}

}  // namespace wm
