// The program's fixed manifest: identity, package information and the updater's settings.
// Everything here is decided at build time; nothing is read from a file at run time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wm::shell {

struct SemVer {
  uint32_t major = 0, minor = 0, patch = 0;
  std::string text() const;
};

struct AppConfig {
  std::string product_name;
  std::string identifier;  // names the per-user configuration and data folders
  SemVer version;
  std::string description;
  std::string authors;
  std::string package_name;  // the internal package name
  std::string shell_version;
  // Plug-in configuration: exactly one entry, "updater" {endpoints: [...], pubkey}.
  nlohmann::json plugins;

  std::string version_text() const { return version.text(); }
  std::vector<std::string> updater_endpoints() const;
  std::string updater_pubkey() const;
};

// Parses "MAJOR.MINOR.PATCH" (plain decimal numbers, nothing after them).
bool parse_semver(const std::string& text, SemVer& out);

AppConfig make_app_config();

// The default window icon, drawn by the program itself: a PNG of size x size pixels.
std::vector<uint8_t> make_window_icon_png(uint32_t size);

}  // namespace wm::shell
