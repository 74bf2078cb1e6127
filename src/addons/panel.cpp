#include "addons/panel.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "addons/addon_list.h"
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

shell::Result<std::string> read_utf8(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return fail<std::string>(std::strerror(EISDIR));
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail<std::string>(std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return fail<std::string>(std::strerror(errno));
  std::string text = s.str();
  if (!text::is_valid_utf8(text)) return fail<std::string>("stream did not contain valid UTF-8");
  return shell::Result<std::string>::success(std::move(text));
}

bool inside(const fs::path& child, const fs::path& root) {
  auto c = child.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c)
    if (c == child.end() || *c != *r) return false;
  return true;
}

}  // namespace

shell::Result<AddonPanelPayload> addons_read_panel(shell::App& app, const std::string& id) {
  auto dir = addons_dir(app);
  if (!dir.ok()) return fail<AddonPanelPayload>(dir.error);
  auto folder_name = sanitize_id(id);
  if (!folder_name.ok()) return fail<AddonPanelPayload>(folder_name.error);
  const fs::path folder = *dir.value / *folder_name.value;
  auto text = read_utf8(folder / "plugin.manifest.json");
  if (!text.ok()) return fail<AddonPanelPayload>(text.error);
  auto doc = parse_outside_json(*text.value);
  if (!doc) return fail<AddonPanelPayload>(doc.error);
  const json& m = *doc.value;
  const json* panel = nullptr;
  if (m.is_object())
    if (auto e = m.find("entry"); e != m.end() && e->is_object())
      if (auto p = e->find("panel"); p != e->end() && p->is_string()) panel = &*p;
  if (!panel) return fail<AddonPanelPayload>("This add-on does not provide a panel");
  const std::string value = panel->get<std::string>();
  if (value.size() < 2 || !value.starts_with("./"))
    return fail<AddonPanelPayload>("entry.panel must be a relative './' path");
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return fail<AddonPanelPayload>(ec.message());
  const fs::path candidate = fs::canonical(folder / path_from_utf8(value.substr(2)), ec);
  if (ec) return fail<AddonPanelPayload>(ec.message());
  if (!inside(candidate, root)) return fail<AddonPanelPayload>("entry.panel escapes the addon directory");
  auto code = read_utf8(candidate);
  if (!code.ok()) return fail<AddonPanelPayload>(code.error);
  std::string title = "Add-on";
  if (auto n = m.find("name"); n != m.end() && n->is_string()) title = n->get<std::string>();
  if (auto c = m.find("contributions"); c != m.end() && c->is_object())
    if (auto v = c->find("view"); v != c->end() && v->is_object())
      if (auto p = v->find("panels"); p != v->end() && p->is_array() && !p->empty() && p->front().is_object())
        if (auto t = p->front().find("title"); t != p->front().end() && t->is_string())
          title = t->get<std::string>();
  return shell::Result<AddonPanelPayload>::success({std::move(*code.value), std::move(title)});
}

}  // namespace wm::addons
