/*
 * Builds the program's manifest from constants and build macros and reads the updater's settings
 * back out of it. make_app_config() fills the plug-in JSON that the two updater getters later
 * search, so the key names on both sides must agree.
 */
#include "shell/app_config.h"

#include <charconv>
#include <stdexcept>

#ifndef WICKMERE_VERSION
#error "WICKMERE_VERSION must come from the build"
#endif
#ifndef WICKMERE_UPDATER_ENDPOINT
#define WICKMERE_UPDATER_ENDPOINT ""
#endif
#ifndef WICKMERE_UPDATER_PUBKEY
#define WICKMERE_UPDATER_PUBKEY ""
#endif

namespace wm::shell {

std::string SemVer::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

bool parse_semver(const std::string& text, SemVer& out) {
  uint32_t parts[3];
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (p == end || *p < '0' || *p > '9') return false;
    if (*p == '0' && p + 1 != end && p[1] >= '0' && p[1] <= '9') return false;  // no leading zeros
    // from_chars reports a number past 32 bits as an error, so 4294967295 is accepted and
    // 4294967296 refused. It stops at the first non-digit, which must then be the dot or the end
    // of the text.
    auto [next, ec] = std::from_chars(p, end, parts[i]);
    if (ec != std::errc()) return false;
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return false;
      ++p;
    }
  }
  if (p != end) return false;
  // Written only once the whole text has passed, so a failed parse leaves `out` untouched.
  out = {parts[0], parts[1], parts[2]};
  return true;
}

std::vector<std::string> AppConfig::updater_endpoints() const {
  std::vector<std::string> out;
  // find() on a JSON value that is not an object returns end(), so a missing or misshapen entry
  // yields an empty list without throwing.
  if (auto u = plugins.find("updater"); u != plugins.end())
    if (auto e = u->find("endpoints"); e != u->end() && e->is_array())
      for (const auto& v : *e)
        if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

std::string AppConfig::updater_pubkey() const {
  if (auto u = plugins.find("updater"); u != plugins.end())
    if (auto k = u->find("pubkey"); k != u->end() && k->is_string()) return k->get<std::string>();
  return {};
}

AppConfig make_app_config() {
  AppConfig c;
  c.product_name = "Wickmere";
  c.identifier = "com.cinderwell.wickmere";
  // A malformed version stops the start-up here instead of leaving 0.0.0 in the manifest.
  if (!parse_semver(WICKMERE_VERSION, c.version))
    throw std::logic_error("the build's version is not MAJOR.MINOR.PATCH: " WICKMERE_VERSION);
  c.description = "Wickmere - overlay di Cinderwell per Path of Exile 2 (derivato da Tallowmark)";
  c.authors = "cinderwell";
  c.package_name = "tallowmark";
  c.shell_version = WICKMERE_VERSION;
  c.plugins = nlohmann::json::object();
  c.plugins["updater"] = {{"endpoints", nlohmann::json::array({WICKMERE_UPDATER_ENDPOINT})},
                          {"pubkey", WICKMERE_UPDATER_PUBKEY}};
  return c;
}

}  // namespace wm::shell
