/*
 * Keeps the network settings shared by the whole process and prepares what goes into and comes out
 * of add-on web calls. The settings are built on first use and handed out as a copy under a mutex,
 * so a caller's values stay the same even if a test replaces the shared ones. addon_request puts
 * those settings into a request, while decode_text and encode_segment depend on their arguments
 * alone.
 */
#include "addons/addon_net.h"

#include <cstdlib>
#include <mutex>

#include "net/user_agent.h"
#include "text/utf8.h"

namespace wm::addons {

namespace {

std::mutex& net_mutex() {
  static std::mutex m;
  return m;
}

// Returns the shared object itself, so it is called only with net_mutex() held, for reading as
// well as for replacing.
AddonNet& current() {
  static AddonNet net = addon_net_from_build();
  return net;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// windows-1252's 0x80-0x9F; 0 where the code page leaves a hole (decoded as the C1 control).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three UTF-8 bytes, which is enough for its caller: the values are single bytes or
// table entries, none above 0x2122. For example, 0x20AC becomes E2 82 AC.
void append_code_point(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

AddonNet addon_net_from_build() {
  AddonNet net;
  net.github_host = WICKMERE_ADDON_GITHUB_HOST;
  net.github_base = "https://" + net.github_host;
  net.registry_url = std::string("https://") + WICKMERE_ADDON_REGISTRY_HOST + "/registry.v1.json";
  net.user_agent = net::product_user_agent();
#ifdef WICKMERE_TEST_FAULTS
  // Test builds only: the end-to-end tests point both GitHub hosts at a loopback server.
  if (const char* url = std::getenv("WICKMERE_TEST_GITHUB_URL");
      url && std::string_view(url).starts_with("http://127.0.0.1:")) {
    std::string base(url);
    while (base.ends_with('/')) base.pop_back();
    net.github_base = base;
    net.github_host = base.substr(std::string_view("http://").size());
    net.http_base = base;
  }
#endif
  return net;
}

AddonNet addon_net() {
  std::lock_guard lock(net_mutex());
  return current();
}

void set_addon_net_for_testing(const AddonNet& net) {
  std::lock_guard lock(net_mutex());
  current() = net;
}

net::Request addon_request(const AddonNet& net, std::string url) {
  net::Request r;
  // The address must equal the base or go on with a slash. A bare prefix test would let a base
  // ending in ":80" also match port 8080. An empty base allows no http at all. This must come
  // before url is moved from below.
  r.allow_http = !net.http_base.empty() && (url == net.http_base || url.starts_with(net.http_base + "/"));
  r.https_redirects_only = true;
  r.url = std::move(url);
  r.ca_file = net.ca_file;
  return r;
}

std::string decode_text(std::string_view bytes, std::string_view content_type) {
  std::string charset;
  const std::string type = lower(content_type);
  // Each pass looks at the parameter after one semicolon, and the first charset found wins. The
  // header was lowered beforehand, so text/html; Charset="Latin1" gives latin1 once the quotes are
  // removed.
  for (size_t at = type.find(';'); at != std::string::npos; at = type.find(';', at + 1)) {
    size_t p = type.find_first_not_of(" \t", at + 1);
    if (p == std::string::npos || type.compare(p, 8, "charset=") != 0) continue;
    p += 8;
    size_t end = type.find(';', p);
    charset = type.substr(p, end == std::string::npos ? std::string::npos : end - p);
    while (!charset.empty() && (charset.back() == ' ' || charset.back() == '\t')) charset.pop_back();
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
      charset = charset.substr(1, charset.size() - 2);
    break;
  }
  static constexpr std::string_view kLatin[] = {"iso-8859-1", "iso8859-1",    "latin1", "l1",
                                                "iso_8859-1", "windows-1252", "cp1252", "us-ascii",
                                                "ascii",      "cp819"};
  bool latin = false;
  for (auto name : kLatin) latin = latin || charset == name;
  if (!latin) return text::utf8_lossy(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    // A byte is its own code point unless the table has an entry for it: 0xE9 stays U+00E9, 0x80
    // becomes U+20AC, and 0x81, a hole in the table, stays U+0081.
    uint32_t cp = c;
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) cp = kCp1252High[c - 0x80];
    append_code_point(out, cp);
  }
  return out;
}

std::string encode_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Dots are encoded only when the text has nothing else: ".." becomes "%2E%2E", while "v1.0"
  // stays as it is. A slash is encoded too, so "a/b" becomes "a%2Fb" and remains one segment.
  const bool dots = !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
  std::string out;
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up, so it can index the
  // digit table. An é in UTF-8 becomes "%C3%A9".
  for (unsigned char c : text) {
    const bool unreserved =
        !(dots && c == '.') && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~');
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace wm::addons
