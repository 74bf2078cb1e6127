/*
 * Turns a manifest's text into typed fields, checks the package around it, and merges the outcome
 * into the stored add-on list. parse_manifest judges the text alone, and check_package adds the
 * rules on links, files and entry paths and builds a record without touching stored state.
 * store_checked_record then reads the list, changes one record and writes the list back, so its
 * caller must hold list_mutex throughout. Keeping the check apart from the store lets an installer
 * check a staged package first and store its record only after the files are in place.
 */
#include "addons/manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "core/outside_json.h"
#include "core/paths.h"
#include "text/utf8.h"

namespace wm::addons {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

template <class T>
shell::Result<T> fail(std::string text) {
  return shell::Result<T>::failure(std::move(text));
}

// An optional text member: absent or null is none; another type is an error.
bool opt_string(const json& o, const char* key, std::optional<std::string>& out, std::string& error) {
  // When the member is absent or null, out is left as it was and the call still succeeds; error is
  // set only when the result is false.
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_string())
    return error = std::string("invalid type for \"") + key + "\": expected a string", false;
  out = it->get<std::string>();
  return true;
}

// Follows the same rule as opt_string for absent and null, and refuses an array with even one
// element that is not a string.
bool opt_strings(const json& o, const char* key, std::optional<std::vector<std::string>>& out,
                 std::string& error) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return true;
  std::vector<std::string> v;
  if (it->is_array()) {
    for (const auto& e : *it) {
      if (!e.is_string()) break;
      v.push_back(e.get<std::string>());
    }
    // The loop stops at the first element of another type, so a shorter v marks a bad array: ["a",
    // 1, "b"] gives 1 of 3. An empty array gives an empty list, not none.
    if (v.size() == it->size()) return out = std::move(v), true;
  }
  return error = std::string("invalid type for \"") + key + "\": expected an array of strings", false;
}

// Absent, empty and whitespace-only all count as blank.
bool blank(const std::optional<std::string>& s) {
  return !s || s->find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

// Returns the error text, or none on success; text is meant for use only in the second case. An
// empty file is no error here and is left to the parser.
std::optional<std::string> read_text_file(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string(std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::string(std::strerror(errno));
  text = s.str();
  if (!text::is_valid_utf8(text)) return std::string("stream did not contain valid UTF-8");
  return std::nullopt;
}

// Finds a key given twice at the top of the manifest or inside "entry", where every key is a
// field ("repo_url" and "repoUrl" being one); "contributions" is free JSON, where the last of
// a repeated key wins.
class RepeatFinder : public nlohmann::json_sax<json> {
 public:
  // The first repeated field, with "repoUrl" reported as "repo_url"; none when the scan found no
  // repeat.
  std::optional<std::string> repeat;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  // Decides whether the keys of the new object count. The top one is checked because the stack is
  // empty, and the one under "entry" because it sits directly in the top object. An object deeper
  // down, or inside an array, finds at least two levels on the stack and is not checked.
  bool start_object(std::size_t) override {
    const bool checked =
        stack_.empty() || (stack_.size() == 1 && stack_.back().checked && last_key_ == "entry");
    stack_.push_back({checked, {}});
    return true;
  }
  bool key(string_t& k) override {
    auto& level = stack_.back();
    last_key_ = k;
    if (!level.checked) return true;
    // The two spellings are one field at the top level only; inside "entry" a key is compared as
    // written.
    const std::string field = stack_.size() == 1 && k == "repoUrl" ? "repo_url" : k;
    if (!level.keys.insert(field).second) {
      repeat = field;
      // Returning false stops the parser at once, so the result has to be read from repeat, not
      // from the parser's return value.
      return false;
    }
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return value();
  }
  // Arrays take a level as well; without it, an object in a list under "entry" would look like the
  // entry object itself.
  bool start_array(std::size_t) override {
    stack_.push_back({false, {}});
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return value();
  }
  // Ends the scan quietly: parse_manifest has already parsed this text and reported its syntax
  // errors.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Level {
    bool checked;
    std::set<std::string> keys;
  };
  // Runs after each scalar and each closed object or array: the key it belonged to is used up, and
  // true keeps the parser going.
  bool value() {
    last_key_.clear();
    return true;
  }
  std::vector<Level> stack_;
  std::string last_key_;
};

std::optional<std::string> repeated_typed_key(std::string_view text) {
  RepeatFinder finder;
  json::sax_parse(text.begin(), text.end(), &finder, nlohmann::detail::input_format_t::json, false);
  return finder.repeat;
}

}  // namespace

shell::Result<AddonManifest> parse_manifest(std::string_view text) {
  // "contributions" is untyped: a key repeated inside it is the reader's last-wins, so only
  // the typed levels (the top and "entry") are checked for repeats below.
  auto doc = parse_outside_json(text);
  if (!doc) return fail<AddonManifest>(doc.error);
  const json& o = *doc.value;
  if (!o.is_object()) return fail<AddonManifest>("invalid type: expected a manifest object");
  // A JSON object keeps one value for each key, so a repeat can no longer be seen in the parsed
  // document and the text is scanned a second time.
  if (auto repeat = repeated_typed_key(text)) return fail<AddonManifest>("duplicate field `" + *repeat + "`");
  AddonManifest m;
  std::string error;
  // These three must be present and be strings; an empty string passes here.
  for (auto [key, field] : {std::pair{"id", &m.id}, {"name", &m.name}, {"version", &m.version}}) {
    auto it = o.find(key);
    if (it == o.end()) return fail<AddonManifest>(std::string("missing field `") + key + "`");
    if (!it->is_string())
      return fail<AddonManifest>(std::string("invalid type for \"") + key + "\": expected a string");
    *field = it->get<std::string>();
  }
  if (o.contains("repo_url") && o.contains("repoUrl"))
    return fail<AddonManifest>("duplicate field `repo_url`");
  // The tests run left to right, so error describes the first member with a wrong type.
  if (!opt_string(o, "homepage", m.homepage, error) ||
      !opt_string(o, o.contains("repoUrl") ? "repoUrl" : "repo_url", m.repo_url, error) ||
      !opt_strings(o, "permissions", m.permissions, error) || !opt_strings(o, "games", m.games, error))
    return fail<AddonManifest>(error);
  // A null "entry" counts as absent and parses without error; check_package is what requires one.
  if (auto it = o.find("entry"); it != o.end() && !it->is_null()) {
    if (!it->is_object()) return fail<AddonManifest>("invalid type for \"entry\": expected an object");
    AddonManifestEntry e;
    if (!opt_string(*it, "main", e.main, error) || !opt_string(*it, "panel", e.panel, error) ||
        !opt_string(*it, "data", e.data, error))
      return fail<AddonManifest>(error);
    m.entry = std::move(e);
  }
  // Kept as it is, whatever its JSON type; check_package looks inside only where the shape fits.
  if (auto it = o.find("contributions"); it != o.end() && !it->is_null()) m.contributions = *it;
  return shell::Result<AddonManifest>::success(std::move(m));
}

// Trims, lower-cases and keeps only the two known names, in their order and with repeats: {" PoE1
// ", "poe3"} gives {"poe1"}.
std::vector<std::string> normalize_games(const std::vector<std::string>& games) {
  std::vector<std::string> out;
  for (const auto& g : games) {
    const size_t b = g.find_first_not_of(" \t\n\r\f\v");
    if (b == std::string::npos) continue;
    // The second search cannot fail, since a character that is not blank was just found. For "
    // PoE1 " it starts at 1 and takes 4 - 1 + 1 = 4 characters.
    std::string t = g.substr(b, g.find_last_not_of(" \t\n\r\f\v") - b + 1);
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "poe1" || t == "poe2") out.push_back(std::move(t));
  }
  return out;
}

// None means the file was found; otherwise the text names label and the value as the manifest
// wrote it. "./dist/a.js" is looked up as "dist/a.js" under the package folder.
std::optional<std::string> resolve_manifest_entry_path(const fs::path& package, const std::string& value,
                                                       std::string_view label) {
  std::string_view rest = value;
  if (rest.starts_with("./")) rest.remove_prefix(2);
  std::error_code ec;
  const fs::path target = package.empty() ? path_from_utf8(rest) : package / path_from_utf8(rest);
  // Follows links, and a status that cannot be read is reported as missing too.
  const auto st = fs::status(target, ec);
  if (ec || !fs::exists(st)) return std::string(label) + " points to a missing file: " + value;
  return std::nullopt;
}

// Works from the manifest's place on disk: README.md, dist and the entry files are looked for
// beside it. The first broken rule gives the error, so the order of the checks decides which
// message a user sees.
shell::Result<CheckedPackage> check_package(const fs::path& manifest_path, const std::string& source,
                                            const std::optional<std::string>& trust) {
  std::string text;
  if (auto error = read_text_file(manifest_path, text)) return fail<CheckedPackage>(*error);
  auto parsed = parse_manifest(text);
  if (!parsed.ok()) return fail<CheckedPackage>(parsed.error);
  CheckedPackage c;
  // m refers into c, so c must stay where it is until the last use of m; it is moved out only in
  // the final return.
  AddonManifest& m = c.manifest = std::move(*parsed.value);
  if (blank(m.homepage) && blank(m.repo_url))
    return fail<CheckedPackage>(
        "Addon manifest must include a repository/homepage link (homepage or repoUrl)");
  if (path_to_utf8(manifest_path.filename()) != "plugin.manifest.json")
    return fail<CheckedPackage>("Manifest filename must be plugin.manifest.json");
  const fs::path package = manifest_path.parent_path();
  // A bare file name has an empty parent path, which stands for the current folder.
  const fs::path here = package.empty() ? fs::path(".") : package;
  std::error_code ec;
  if (!fs::is_regular_file(here / "README.md", ec))
    return fail<CheckedPackage>("Package must include README.md");
  if (!fs::is_directory(here / "dist", ec))
    return fail<CheckedPackage>("Package must include a built dist directory");
  if (!m.entry) return fail<CheckedPackage>("Manifest must include an entry object");
  const AddonManifestEntry& e = *m.entry;
  if (!e.main && !e.panel) return fail<CheckedPackage>("Manifest entry must declare a panel or main bundle");
  // Both bundles meet the same rules, and an absent one is passed over, since only one of the two
  // is required.
  for (auto [label, value] : {std::pair{"entry.main", &e.main}, {"entry.panel", &e.panel}}) {
    if (!*value) continue;
    const std::string& v = **value;
    // The leading "./" is part of the rule: "dist/a.js" is refused although it names the same
    // file.
    if (!v.starts_with("./dist/"))
      return fail<CheckedPackage>(std::string(label) + " must be a bundled file inside ./dist/");
    if (!v.ends_with(".js") && !v.ends_with(".mjs"))
      return fail<CheckedPackage>(std::string(label) + " must target a bundled .js/.mjs file");
    if (auto missing = resolve_manifest_entry_path(package, v, label)) return fail<CheckedPackage>(*missing);
  }
  if (e.data) {
    if (!e.data->starts_with("./data/")) return fail<CheckedPackage>("entry.data must be inside ./data/");
    if (auto missing = resolve_manifest_entry_path(package, *e.data, "entry.data"))
      return fail<CheckedPackage>(*missing);
  }
  AddonRecord& r = c.record;
  r.hasPanel = e.panel.has_value();
  // Display hints only: a missing member or one of another type is passed over without an error,
  // and only the first panel is looked at.
  if (m.contributions && m.contributions->is_object()) {
    auto view = m.contributions->find("view");
    if (view != m.contributions->end() && view->is_object()) {
      auto panels = view->find("panels");
      if (panels != view->end() && panels->is_array() && !panels->empty()) {
        const json& first = panels->front();
        if (first.is_object()) {
          if (auto t = first.find("title"); t != first.end() && t->is_string())
            r.panelTitle = t->get<std::string>();
          if (auto p = first.find("pinDefault"); p != first.end() && p->is_boolean())
            c.pin_default = p->get<bool>();
        }
      }
    }
  }
  // A given trust value wins over the source; without one, "registry" gives "verified" and any
  // other source "unverified".
  r.trust = trust ? *trust : (source == "registry" ? "verified" : "unverified");
  // enabled and pinned are not set here, because they depend on the stored list;
  // store_checked_record fills them in.
  r.id = m.id;
  r.name = m.name;
  r.version = m.version;
  r.source = source;
  r.permissions = m.permissions.value_or(std::vector<std::string>{});
  r.hasUpdate = false;
  r.games = normalize_games(m.games.value_or(std::vector<std::string>{}));
  return shell::Result<CheckedPackage>::success(std::move(c));
}

// Call with list_mutex held: the whole list is read, changed and written back, and a change made
// in between would be lost.
shell::Result<AddonRecord> store_checked_record(shell::App& app, const CheckedPackage& checked) {
  auto list = read_addons(app);
  change_pause();
  AddonRecord record = checked.record;
  auto same = std::find_if(list.begin(), list.end(), [&](const AddonRecord& r) { return r.id == record.id; });
  if (same != list.end()) {
    // An update keeps the stored choices for enabled and pinned and replaces the rest. The
    // manifest's pinDefault therefore counts only on a first installation, which also starts out
    // enabled.
    record.enabled = same->enabled;
    record.pinned = same->pinned;
    *same = record;
  } else {
    record.enabled = true;
    record.pinned = checked.pin_default;
    list.push_back(record);
  }
  if (auto error = write_addons(app, list)) return fail<AddonRecord>(*error);
  return shell::Result<AddonRecord>::success(std::move(record));
}

// Checks first and locks afterwards, so reading the package's files does not hold up other users
// of the list.
shell::Result<AddonRecord> install_record_from_manifest(shell::App& app, const fs::path& manifest_path,
                                                        const std::string& source,
                                                        const std::optional<std::string>& trust) {
  auto checked = check_package(manifest_path, source, trust);
  if (!checked.ok()) return fail<AddonRecord>(checked.error);
  std::lock_guard lock(list_mutex());
  return store_checked_record(app, *checked.value);
}

}  // namespace wm::addons
