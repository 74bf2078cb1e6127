/*
 * Reads and writes the add-on list and carries out each flag change or removal as one locked edit.
 * set_enabled, set_pinned and uninstall pass a small edit to change_list, which loads the list
 * through read_addons, applies the edit and stores the whole list through write_addons. Parsing is
 * all or nothing: one bad record makes the whole value unreadable, and write_addons then copies
 * that value aside before replacing it. The folder and id helpers touch neither the list nor its
 * lock.
 */
#include "addons/addon_list.h"

#include <chrono>
#include <fstream>

#include "core/outside_json.h"
#include "store/settings_store.h"

namespace wm::addons {

namespace fs = std::filesystem;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

std::function<void()>& pause_hook() {
  static std::function<void()> hook;
  return hook;
}

// The two layers of optional tell three cases apart. A missing key or null gives a present outer
// value with no text in it, a string gives the text, and any other type gives an empty outer
// value. So "lastError": null reads as no error, while "lastError": 5 makes the caller refuse the
// record.
std::optional<std::optional<std::string>> opt_text(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return std::nullopt;
  return std::optional<std::string>(it->get<std::string>());
}

// Elements are appended as they are checked, so a false return can leave some of them in out. The
// callers drop the whole record in that case.
bool read_texts(const json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  for (const auto& e : v) {
    if (!e.is_string()) return false;
    out.push_back(e.get<std::string>());
  }
  return true;
}

// The edit changes the list in place and returns none to have it saved, or an error text to stop
// before anything is written. The lock is a plain std::mutex, so an edit must not call
// set_enabled, set_pinned or uninstall, which would lock it again on the same thread.
template <class F>
std::optional<std::string> change_list(shell::App& app, F&& change) {
  std::lock_guard lock(list_mutex());
  auto list = read_addons(app);
  change_pause();
  if (auto refused = change(list)) return refused;
  return write_addons(app, list);
}

}  // namespace

ojson to_json(const AddonRecord& r) {
  // An empty optional is written as null rather than left out, so every stored record carries the
  // same keys.
  auto opt = [](const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); };
  ojson o = ojson::object();
  o["id"] = r.id;
  o["name"] = r.name;
  o["version"] = r.version;
  o["enabled"] = r.enabled;
  o["trust"] = r.trust;
  o["source"] = r.source;
  o["permissions"] = r.permissions;
  o["hasUpdate"] = r.hasUpdate;
  o["updateVersion"] = opt(r.updateVersion);
  o["lastError"] = opt(r.lastError);
  o["hasPanel"] = r.hasPanel;
  o["pinned"] = r.pinned;
  o["panelTitle"] = opt(r.panelTitle);
  o["games"] = r.games;
  return o;
}

std::optional<AddonRecord> record_from_json(const json& o) {
  if (!o.is_object()) return std::nullopt;
  AddonRecord r;
  // These five texts are required: a missing key, a null or another type refuses the record. Each
  // key is paired with a pointer into r, so a new required text needs only one more pair.
  for (auto [key, field] : {std::pair{"id", &r.id},
                            {"name", &r.name},
                            {"version", &r.version},
                            {"trust", &r.trust},
                            {"source", &r.source}}) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  for (auto [key, field] : {std::pair{"enabled", &r.enabled}, {"hasUpdate", &r.hasUpdate}}) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_boolean()) return std::nullopt;
    *field = it->get<bool>();
  }
  auto perms = o.find("permissions");
  if (perms == o.end() || !read_texts(*perms, r.permissions)) return std::nullopt;
  for (auto [key, field] : {std::pair{"updateVersion", &r.updateVersion},
                            {"lastError", &r.lastError},
                            {"panelTitle", &r.panelTitle}}) {
    auto v = opt_text(o, key);
    if (!v) return std::nullopt;
    *field = *v;
  }
  // These flags may be missing and then keep their default of false. Unlike the optional texts
  // above, a null here is a wrong type and refuses the record.
  for (auto [key, field] : {std::pair{"hasPanel", &r.hasPanel}, {"pinned", &r.pinned}}) {
    auto it = o.find(key);
    if (it == o.end()) continue;
    if (!it->is_boolean()) return std::nullopt;
    *field = it->get<bool>();
  }
  // A record without "games" keeps an empty list, whereas "permissions" must be present. A "games"
  // value of null is not an array and refuses the record.
  if (auto games = o.find("games"); games != o.end() && !read_texts(*games, r.games)) return std::nullopt;
  return r;
}

std::optional<std::vector<AddonRecord>> parse_addons(std::string_view text) {
  // A record naming a key twice means two things at once: the whole value is unreadable.
  auto doc = parse_outside_json(text, {.refuse_repeated_keys = true});
  if (!doc || !doc.value->is_array()) return std::nullopt;
  std::vector<AddonRecord> list;
  // Skipping only the bad record would lose it, because the next change writes back the whole list
  // that was read. An empty array is a valid empty list, not a failure.
  for (const auto& e : *doc.value) {
    auto r = record_from_json(e);
    if (!r) return std::nullopt;
    list.push_back(std::move(*r));
  }
  return list;
}

std::string serialize_addons(const std::vector<AddonRecord>& list) {
  ojson a = ojson::array();
  for (const auto& r : list) a.push_back(to_json(r));
  return a.dump();
}

std::vector<AddonRecord> read_addons(shell::App& app) {
  auto stored = read_setting(app, kAddonsStateKey);
  if (!stored) return {};
  return parse_addons(*stored).value_or(std::vector<AddonRecord>{});
}

std::optional<std::string> write_addons(shell::App& app, const std::vector<AddonRecord>& list) {
  // The stored value is read again here because read_addons gives an empty list both for a missing
  // key and for an unreadable value, so the caller's list cannot show which it was.
  if (auto stored = read_setting(app, kAddonsStateKey); stored && !parse_addons(*stored)) {
    auto path = settings_path(app);
    if (!path.ok()) return path.error;
    // A clock set before 1970 gives a negative count, which is raised to 0 so that the file name
    // stays plain digits.
    const auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const fs::path aside = path.value->parent_path() /
                           ("addons.unreadable-" + std::to_string(std::max<long long>(0, secs)) + ".json");
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << *stored;
    // Closing flushes the buffered bytes, so a write that fails only at that point still shows in
    // the stream state tested next.
    out.close();
    // Writing over the only copy of records we could not read would lose them for good.
    if (!out) return "Could not save the unreadable add-on list beside the settings file";
  }
  return settings_store(app).write(app, kAddonsStateKey, serialize_addons(list));
}

std::mutex& list_mutex() {
  static std::mutex mutex;
  return mutex;
}

void set_change_pause_for_testing(std::function<void()> pause) { pause_hook() = std::move(pause); }

void change_pause() {
  if (auto& hook = pause_hook()) hook();
}

shell::Result<fs::path> addons_dir(shell::App& app) {
  auto base = app.app_config_dir();
  if (!base.ok()) return shell::Result<fs::path>::failure(base.error);
  fs::path dir = *base.value / "addons";
  std::error_code ec;
  // A folder that already exists is not an error here, so the function can be called before every
  // use.
  fs::create_directories(dir, ec);
  if (ec) return shell::Result<fs::path>::failure(ec.message());
  return shell::Result<fs::path>::success(dir);
}

// ASCII letters, digits, "-", "." and "_" stay, and everything else becomes "_". For example, "My
// Add-on/é" becomes "My_Add-on__": one mark each for the space, the slash and the two-byte é.
shell::Result<std::string> sanitize_id(std::string_view id) {
  std::string out;
  for (size_t i = 0; i < id.size();) {
    const unsigned char c = static_cast<unsigned char>(id[i]);
    if (c < 0x80) {
      const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_';
      out += keep ? static_cast<char>(c) : '_';
      ++i;
      continue;
    }
    // One "_" per scalar value: skip the continuation bytes of a multi-byte sequence.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    out += '_';
    // The step is cut to the bytes that remain, so a sequence broken off at the end of the id does
    // not move i past it.
    i += std::min(len, id.size() - i);
  }
  // An empty id also counts as dots only, since the search finds no other character in it. Thus
  // "", "." and ".." are all refused as folder names.
  const bool dots_only = out.find_first_not_of('.') == std::string::npos;
  // The lowered copy serves only the comparison with "cache"; the returned name keeps its letter
  // case.
  std::string lower = out;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // "cache" is the add-on cache folder: installing it would delete every add-on's cache.
  if (dots_only || lower == "cache")
    return shell::Result<std::string>::failure("Invalid addon id: " + std::string(id));
  return shell::Result<std::string>::success(out);
}

std::optional<std::string> set_enabled(shell::App& app, const std::string& id, bool enabled) {
  return change_list(app, [&](std::vector<AddonRecord>& list) -> std::optional<std::string> {
    // The comma expression sets the flag and then yields none, so the search ends at the first
    // record with this id.
    for (auto& r : list)
      if (r.id == id) return r.enabled = enabled, std::nullopt;
    return "Addon not found";
  });
}

std::optional<std::string> set_pinned(shell::App& app, const std::string& id, bool pinned) {
  return change_list(app, [&](std::vector<AddonRecord>& list) -> std::optional<std::string> {
    for (auto& r : list)
      if (r.id == id) return r.pinned = pinned, std::nullopt;
    return "Addon not found";
  });
}

std::optional<std::string> uninstall(shell::App& app, const std::string& id) {
  return change_list(app, [&](std::vector<AddonRecord>& list) -> std::optional<std::string> {
    // Every record with this id goes, not just the first. If none matched, the error stops
    // change_list before it writes. Only the list changes here; no folder is touched.
    const auto removed = std::erase_if(list, [&](const AddonRecord& r) { return r.id == id; });
    if (removed == 0) return "Addon not found";
    return std::nullopt;
  });
}

}  // namespace wm::addons
