#include "addons/registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "addons/manifest.h"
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

std::string text_or(const json& o, const char* key, std::string fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

bool safe_name(std::string_view s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '_' || c == '-'))
      return false;
  return true;
}

RegistryAddon from_addon_entry(const json& e) {
  RegistryAddon a;
  a.id = e["id"].get<std::string>();
  a.name = text_or(e, "name", a.name);
  a.author = text_or(e, "author", a.author);
  a.description = text_or(e, "description", a.description);
  a.trust = text_or(e, "trust", a.trust);
  for (const char* key : {"repoUrl", "repo_url", "homepage"}) {
    auto it = e.find(key);
    if (it == e.end()) continue;
    if (it->is_string()) a.repoUrl = it->get<std::string>();
    break;  // a present member ends the search, whatever it holds
  }
  for (const char* key : {"latestVersion", "latest_version"}) {
    auto it = e.find(key);
    if (it == e.end()) continue;
    if (it->is_string()) a.latestVersion = it->get<std::string>();
    break;
  }
  if (auto it = e.find("compatible"); it != e.end() && it->is_boolean()) a.compatible = it->get<bool>();
  if (auto it = e.find("games"); it != e.end() && it->is_array()) {
    std::vector<std::string> games;
    for (const auto& g : *it)
      if (g.is_string()) games.push_back(g.get<std::string>());
    a.games = normalize_games(games);
  }
  return a;
}

RegistryAddon from_package_entry(const json& e) {
  RegistryAddon a;
  a.id = e["id"].get<std::string>();
  a.name = a.id;
  a.description = "From registry package index";
  a.trust = "verified";
  if (auto it = e.find("latest"); it != e.end() && it->is_string()) {
    a.latestVersion = it->get<std::string>();
  } else if (auto v = e.find("versions");
             v != e.end() && v->is_array() && !v->empty() && v->front().is_object()) {
    a.latestVersion = text_or(v->front(), "version", a.latestVersion);
  }
  return a;
}

}  // namespace

nlohmann::ordered_json to_json(const RegistryAddon& a) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["id"] = a.id;
  o["name"] = a.name;
  o["author"] = a.author;
  o["repoUrl"] = a.repoUrl;
  o["description"] = a.description;
  o["latestVersion"] = a.latestVersion;
  o["trust"] = a.trust;
  o["compatible"] = a.compatible;
  o["games"] = a.games;
  return o;
}

std::vector<std::string> registry_url_candidates(const AddonNet& net) {
  std::vector<std::string> out;
  if (const auto env = environment_utf8("TALLOWMARK_REGISTRY_URL"); env && text::is_valid_utf8(*env)) {
    const std::string_view value = trim(*env);
    if (!value.empty()) out.emplace_back(value);
  }
  out.push_back(net.registry_url);
  return out;
}

shell::Result<std::string> fetch_registry_from_url(const AddonNet& net, const std::string& url) {
  net::Request request = addon_request(net, url);
  // The user's own registry address may be plain http; its redirects still stay on https.
  request.allow_http = request.allow_http || url.starts_with("http://");
  request.timeout = net.registry_timeout;
  request.max_body = net.registry_max;
  request.refuse_declared_length = false;
  auto result = net::perform(request);
  if (auto* error = std::get_if<net::Error>(&result)) {
    if (error->kind == net::ErrorKind::TooLarge) return fail<std::string>("Registry too large");
    return fail<std::string>(error->message);
  }
  auto& response = std::get<net::Response>(result);
  if (!response.ok())
    return fail<std::string>("Registry request failed (" + net::status_text(response.status) + ") for " +
                             url);
  return shell::Result<std::string>::success(text::utf8_lossy(response.body));
}

shell::Result<std::vector<RegistryAddon>> parse_registry_addons(std::string_view text) {
  using List = std::vector<RegistryAddon>;
  auto doc = parse_outside_json(text);
  if (!doc) return fail<List>(doc.error);
  const json& d = *doc.value;
  List out;
  const bool object = d.is_object();
  if (object && d.contains("addons") && d["addons"].is_array()) {
    for (const auto& e : d["addons"])
      if (e.is_object() && e.contains("id") && e["id"].is_string()) out.push_back(from_addon_entry(e));
    return shell::Result<List>::success(std::move(out));
  }
  if (object && d.contains("packages") && d["packages"].is_array()) {
    for (const auto& e : d["packages"])
      if (e.is_object() && e.contains("id") && e["id"].is_string()) out.push_back(from_package_entry(e));
    return shell::Result<List>::success(std::move(out));
  }
  return fail<List>("Unsupported registry format");
}

shell::Result<std::vector<RegistryAddon>> resolve_registry_addons(const AddonNet& net,
                                                                  const std::optional<std::string>& source) {
  using List = std::vector<RegistryAddon>;
  if (source) {
    if (source->starts_with("https://") || source->starts_with("http://")) {
      auto text = fetch_registry_from_url(net, *source);
      if (!text.ok()) return fail<List>(text.error);
      return parse_registry_addons(*text.value);
    }
    std::error_code ec;
    const fs::path file = path_from_utf8(*source);
    if (!fs::exists(fs::symlink_status(file, ec)))
      return fail<List>("Explicit registry path not found: " + *source);
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail<List>(std::strerror(errno));
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return fail<List>(std::strerror(errno));
    const std::string text = s.str();
    if (!text::is_valid_utf8(text)) return fail<List>("stream did not contain valid UTF-8");
    return parse_registry_addons(text);
  }
  std::string last;
  for (const auto& url : registry_url_candidates(net)) {
    auto text = fetch_registry_from_url(net, url);
    if (!text.ok()) {
      last = url + ": " + text.error;
      continue;
    }
    auto list = parse_registry_addons(*text.value);
    if (list.ok()) return list;
    last = url + ": " + list.error;
  }
  return fail<List>("Remote registry failed: " + last);
}

std::optional<std::pair<std::string, std::string>> parse_github_owner_repo(const AddonNet& net,
                                                                           std::string_view link) {
  std::string_view rest;
  for (std::string scheme : {"https://", "http://"}) {
    const std::string prefix = scheme + net.github_host + "/";
    if (link.starts_with(prefix)) {
      rest = link.substr(prefix.size());
      break;
    }
  }
  if (rest.empty()) return std::nullopt;
  while (rest.ends_with('/')) rest.remove_suffix(1);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view owner = rest.substr(0, slash);
  std::string_view repo = rest.substr(slash + 1);
  repo = repo.substr(0, repo.find('/'));
  while (repo.ends_with(".git")) repo.remove_suffix(4);
  if (!safe_name(owner) || !safe_name(repo)) return std::nullopt;
  return std::pair{std::string(owner), std::string(repo)};
}

}  // namespace wm::addons
