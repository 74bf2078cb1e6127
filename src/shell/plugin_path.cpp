#include "shell/plugin_path.h"

#include <system_error>
#include <vector>

#include "core/folders.h"
#include "core/paths.h"
#include "shell/plugin_ipc.h"
#include "shell/system_folders.h"

namespace wm::shell {

namespace fs = std::filesystem;

namespace {

std::string text_of(const fs::path& p) { return generic_path_to_utf8(p); }

}  // namespace

std::optional<fs::path> base_directory(App& app, const std::string& name) {
  auto app_dir = [](Result<fs::path> r) -> std::optional<fs::path> {
    if (!r.ok()) return std::nullopt;
    return *r.value;
  };
  if (name == "AppConfig") return app_dir(app.app_config_dir());
  if (name == "AppData" || name == "AppLocalData") return app_dir(app.app_data_dir());
  if (name == "AppCache") {
    auto id = app.app_data_dir();
    if (!id.ok()) return std::nullopt;
    auto cache = system_folder(SystemFolder::Cache);
    if (!cache) return std::nullopt;
    return *cache / id.value->filename();
  }
  if (name == "AppLog") {
    auto c = app.app_config_dir();
    if (!c.ok()) return std::nullopt;
    return *c.value / "logs";
  }
  if (name == "Home") return system_folder(SystemFolder::Home);
  if (name == "Config") return system_folder(SystemFolder::Config);
  if (name == "Data") return system_folder(SystemFolder::Data);
  if (name == "LocalData") return system_folder(SystemFolder::LocalData);
  if (name == "Cache") return system_folder(SystemFolder::Cache);
  // The user folders come from user-dirs.dirs, through the same resolver as the host's own.
  if (name == "Document") return folders::documents();
  if (name == "Download") return folders::user_dir("XDG_DOWNLOAD_DIR", "Downloads");
  if (name == "Desktop") return folders::user_dir("XDG_DESKTOP_DIR", "Desktop");
  if (name == "Picture") return folders::user_dir("XDG_PICTURES_DIR", "Pictures");
  if (name == "Temp") {
    std::error_code ec;
    fs::path t = fs::temp_directory_path(ec);
    if (ec) return std::nullopt;
    return t;
  }
  return std::nullopt;
}

bool handle_path_op(App& app, Call& call) {
  const OpName parts = split_op(call.name);
  const std::string& op = parts.op;
  const json& args = args_object(call);
  auto fail = [&](const char* key, const char* expected) {
    call.reply(Answer::failure("invalid args `" + std::string(key) + "` for command `" + op + "`: expected " +
                               expected));
    return true;
  };
  auto text = [&](const char* key) -> const std::string* {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  auto texts = [&](const char* key) -> std::optional<std::vector<std::string>> {
    auto it = args.find(key);
    if (it == args.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& v : *it) {
      if (!v.is_string()) return std::nullopt;
      out.push_back(v.get<std::string>());
    }
    return out;
  };
  auto joined = [](const std::vector<std::string>& list) {
    fs::path p;
    for (const auto& s : list) p /= path_from_utf8(s);
    return p;
  };

  if (op == "join" || op == "resolve") {
    auto list = texts("paths");
    if (!list) return fail("paths", "a list of texts");
    fs::path p = joined(*list);
    if (op == "resolve") {
      std::error_code ec;
      p = fs::absolute(p, ec);
      if (ec) return call.reply(Answer::failure(ec.message())), true;
    }
    call.reply(Answer::success(text_of(op == "resolve" ? p.lexically_normal() : p)));
    return true;
  }
  if (op == "resolve_directory") {
    const std::string* dir = text("directory");
    if (!dir) return fail("directory", "the name of a base folder");
    auto base = base_directory(app, *dir);
    if (!base) return call.reply(Answer::failure("unknown or unavailable base folder: " + *dir)), true;
    fs::path p = *base;
    if (const std::string* rest = text("path")) p /= path_from_utf8(*rest);
    call.reply(Answer::success(text_of(p)));
    return true;
  }
  if (op != "basename" && op != "dirname" && op != "extname" && op != "is_absolute" && op != "normalize")
    return false;
  const std::string* path = text("path");
  if (!path) return fail("path", "a text");
  const fs::path p = path_from_utf8(*path);
  if (op == "is_absolute") {
    call.reply(Answer::success(p.is_absolute()));
  } else if (op == "normalize") {
    std::string n = text_of(p.lexically_normal());
    if (n.size() > 1 && n.back() == '/') n.pop_back();
    call.reply(Answer::success(n.empty() ? "." : n));
  } else if (op == "dirname") {
    if (!p.has_parent_path() || p.parent_path() == p)
      return call.reply(Answer::failure("path " + *path + " has no parent")), true;
    call.reply(Answer::success(text_of(p.parent_path())));
  } else if (op == "extname") {
    const std::string ext = path_to_utf8(p.extension());
    if (ext.size() < 2) return call.reply(Answer::failure("path " + *path + " has no extension")), true;
    call.reply(Answer::success(ext.substr(1)));
  } else {  // basename
    std::string name = path_to_utf8(p.filename());
    if (name.empty()) return call.reply(Answer::failure("path " + *path + " has no file name")), true;
    if (const std::string* ext = text("ext"); ext && !ext->empty() && name.size() > ext->size() &&
                                              name.compare(name.size() - ext->size(), ext->size(), *ext) == 0)
      name.resize(name.size() - ext->size());
    call.reply(Answer::success(name));
  }
  return true;
}

}  // namespace wm::shell
