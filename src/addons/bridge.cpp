/*
 * Performs web fetches for add-ons and turns each outcome into an Answer. Every entry point first
 * checks the address with url_allowed, then builds its request through bridge_request and sends it
 * with net::perform. The text fetches pass on whatever HTTP status came back, while the image
 * fetch treats a status that is not ok as a failure. addons_fetch_cached and addons_fetch_image
 * also keep copies on disk, named by addon_cache_key, and look there before going to the network.
 */
#include "addons/bridge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "addons/cache.h"
#include "addons/package_fs.h"
#include "text/utf8.h"

namespace wm::addons {

namespace fs = std::filesystem;
using shell::Answer;
using shell::json;

namespace {

constexpr const char* kHttpsOnly = "Only https:// URLs are allowed";

bool url_allowed(const std::string& url) { return url.size() >= 8 && url.starts_with("https://"); }

bool visible_ascii(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

// Changes only A to Z, whatever the locale, and leaves bytes above 0x7F alone.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The result is a view into the argument, whose text must outlive it. Blank input gives an empty
// view.
std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// The limits shared by the fetches are set here, and a caller changes what differs before sending.
// With redirects off, the address that passed url_allowed is the one requested.
net::Request bridge_request(const AddonNet& net, const std::string& url, uint64_t max_body) {
  net::Request r = addon_request(net, url);
  r.user_agent = net.user_agent;
  r.follow_redirects = false;
  r.timeout = net.bridge_timeout;
  r.max_body = max_body;
  r.refuse_declared_length = false;
  return r;
}

// The answer, or the command's failure: "Network error: {}" for a transfer that got no answer,
// the error alone for a body that broke off, the limit's own text for a body past it.
const net::Response* answer_of(const net::Result& result, const char* too_large, Answer& failure) {
  if (auto* error = std::get_if<net::Error>(&result)) {
    if (error->kind == net::ErrorKind::TooLarge) {
      failure = Answer::failure(too_large);
    } else {
      failure = Answer::failure(error->status ? error->message : "Network error: " + error->message);
    }
    return nullptr;
  }
  // The pointer refers into result, so the caller must keep result alive while using it. failure
  // is filled in only when null is returned.
  return &std::get<net::Response>(result);
}

json fetch_response(long status, std::string body) {
  json o = json::object();
  o["status"] = static_cast<uint16_t>(status);
  o["body"] = std::move(body);
  return o;
}

// Text that is not valid UTF-8 counts as no copy at all, so a damaged cache file leads to a new
// fetch instead of reaching the add-on.
std::optional<std::string> read_utf8(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // For an empty file this sets the fail bit on s, not on in, so the function returns an empty
  // text rather than none.
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = s.str();
  if (!text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

struct ImageType {
  const char* mime;
  const char* ext;
};
// The table is both the list of accepted content types and the list of file extensions tried in
// the cache, so a new entry takes effect in both places.
constexpr ImageType kImageTypes[] = {{"image/png", "png"},
                                     {"image/webp", "webp"},
                                     {"image/jpeg", "jpg"},
                                     {"image/gif", "gif"},
                                     {"image/svg+xml", "svg"}};

std::string data_url(const char* mime, std::string_view bytes) {
  return std::string("data:") + mime + ";base64," + base64_encode(bytes);
}

}  // namespace

// Any HTTP status is a success here: a 404 comes back with its status and its body, and the add-on
// decides what it means.
Answer addons_fetch_text(const AddonNet& net, const std::string& url) {
  if (!url_allowed(url)) return Answer::failure(kHttpsOnly);
  auto result = net::perform(bridge_request(net, url, net.text_max));
  Answer failure;
  const net::Response* r = answer_of(result, "Response too large", failure);
  if (!r) return failure;
  return Answer::success(
      fetch_response(r->status, decode_text(r->body, r->header("content-type").value_or(""))));
}

Answer addons_request(const AddonNet& net, const std::string& url,
                      const std::optional<std::string>& method_arg,
                      const std::optional<std::map<std::string, std::string>>& headers,
                      const std::optional<std::string>& body_arg) {
  if (!url_allowed(url)) return Answer::failure(kHttpsOnly);
  // A missing and an empty method both mean GET. Letters are raised before the check, so "post" is
  // accepted as POST.
  std::string method = method_arg && !method_arg->empty() ? *method_arg : "GET";
  for (char& c : method)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (method != "GET" && method != "POST") return Answer::failure("Method not allowed: " + method);
  const std::string body = body_arg.value_or("");
  // The limit counts bytes and is inclusive: with the default of 65536, a body of exactly that
  // size passes and one byte more is refused.
  if (body.size() > net.request_body_max) return Answer::failure("Request body too large");
  net::Request request = bridge_request(net, url, net.request_max);
  // This answer's declared length is checked before its body, as the other fetches' are not.
  request.refuse_declared_length = true;
  request.default_form_type = false;
  request.method = method;
  request.headers.emplace_back("X-Powered-By", "Wickmere");
  if (headers) {
    for (const auto& [name, value] : *headers) {
      // The trimmed, lowered name is used for the check and is also what is sent, so "
      // Content-Type " goes out as "content-type".
      const std::string key = lower(trim(name));
      if (key != "accept" && key != "content-type")
        return Answer::failure("Request header not allowed: " + name);
      // Control characters other than tab are refused, so a value cannot contain a line break and
      // begin another header. Without the unsigned cast, bytes from 0x80 up would be negative
      // where char is signed and would fail the test.
      const bool valid = std::all_of(value.begin(), value.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c <= 0x7E) || c >= 0x80;
      });
      if (!valid) return Answer::failure("Invalid value for header: " + name);
      request.headers.emplace_back(key, value);
    }
  }
  if (!body.empty()) request.body = body;
  auto result = net::perform(request);
  Answer failure;
  const net::Response* r = answer_of(result, "Response too large", failure);
  if (!r) return failure;
  // Only these response headers reach the add-on; others, and values with characters outside
  // visible ASCII, are left out without an error.
  json kept = json::object();
  for (const auto& [name, value] : r->headers)
    if ((name == "content-type" || name == "retry-after" || name.starts_with("x-rate-limit-")) &&
        visible_ascii(value))
      kept[name] = value;  // the last occurrence wins
  json o = json::object();
  o["status"] = static_cast<uint16_t>(r->status);
  o["headers"] = std::move(kept);
  // The body is always read as UTF-8 here; the charset in the Content-Type is not consulted,
  // unlike in addons_fetch_text.
  o["body"] = text::utf8_lossy(r->body);
  return Answer::success(std::move(o));
}

Answer addons_fetch_cached(shell::App& app, const AddonNet& net, const std::string& url,
                           std::optional<uint64_t> max_age_secs) {
  if (!url_allowed(url)) return Answer::failure(kHttpsOnly);
  // Without an age the copy is good for one day. Other values are held between one minute and 30
  // days, so a request for 0 seconds still accepts a copy up to a minute old.
  const uint64_t max_age = std::clamp<uint64_t>(max_age_secs.value_or(86400), 60, 2592000);
  auto cache = addon_image_cache_dir(app);
  if (!cache.ok()) return Answer::failure(cache.error);
  // The texts lie in a folder of their own, which sweep_image_cache passes over because it looks
  // only at regular files directly in the cache folder.
  const fs::path dir = *cache.value / "text";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Answer::failure(ec.message());
  const fs::path file = dir / (addon_cache_key(url) + ".txt");
  // A copy dated in the future has a negative age and is not taken as fresh. If a fresh copy
  // cannot be read, control falls through to the network.
  if (auto age = file_age_secs(file); age && *age >= 0 && static_cast<uint64_t>(*age) < max_age)
    if (auto text = read_utf8(file)) return Answer::success(fetch_response(200, std::move(*text)));
  net::Request request = bridge_request(net, url, net.cached_max);
  request.timeout = net.cached_timeout;
  auto result = net::perform(request);
  if (auto* error = std::get_if<net::Error>(&result)) {
    if (error->kind == net::ErrorKind::TooLarge) return Answer::failure("Response too large");
    // An answer whose body broke off is no reason to fall back on the copy.
    if (error->status) return Answer::failure(error->message);
    // Reached only when no answer came at all. The old copy is used whatever its age and is
    // reported with status 200, so the caller cannot tell it from a fresh one.
    if (auto stale = read_utf8(file)) return Answer::success(fetch_response(200, std::move(*stale)));
    return Answer::failure("Network error: " + error->message);
  }
  const auto& r = std::get<net::Response>(result);
  // The conversion makes the text valid UTF-8, so read_utf8 will accept the saved file later.
  std::string text = text::utf8_lossy(r.body);
  // Through a temporary name: a reader never takes half a file for a fresh copy.
  if (r.status == 200) (void)write_file_atomically(file, text);
  // The text is returned even if saving it failed. Other statuses are passed on but not saved, so
  // a 500 leaves an earlier copy in place.
  return Answer::success(fetch_response(r.status, std::move(text)));
}

Answer addons_fetch_image(shell::App& app, const AddonNet& net, const std::string& url) {
  if (!url_allowed(url)) return Answer::failure(kHttpsOnly);
  auto cache = addon_image_cache_dir(app);
  if (!cache.ok()) return Answer::failure(cache.error);
  const fs::path& dir = *cache.value;
  sweep_image_cache_once(dir);
  const std::string key = addon_cache_key(url);
  std::error_code ec;
  // The image type is unknown before the fetch, so the key is tried with each extension in turn.
  // An expired or unreadable copy is deleted on the way; otherwise an old .png would be found
  // ahead of a newer .webp for the same address.
  for (const auto& type : kImageTypes) {
    const fs::path file = dir / (key + "." + type.ext);
    // symlink_status looks at the entry itself, so a symbolic link is skipped and not followed.
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) continue;
    const auto age = file_age_secs(file);
    if (!age || *age >= kImageMaxAgeSecs) {
      fs::remove(file, ec);
      continue;
    }
    if (auto bytes = read_bytes(file)) return Answer::success(data_url(type.mime, *bytes));
    fs::remove(file, ec);
  }
  auto result = net::perform(bridge_request(net, url, net.image_max));
  Answer failure;
  const net::Response* r = answer_of(result, "Image too large", failure);
  if (!r) return failure;
  if (!r->ok()) return Answer::failure("HTTP " + net::status_text(r->status));
  // Parameters are cut off, so "image/PNG; q=1" becomes "image/png". A missing or unprintable
  // header leaves the type empty, which matches no entry and is refused below.
  std::string type;
  if (auto ct = r->header("content-type"); ct && visible_ascii(*ct))
    type = lower(trim(std::string_view(*ct).substr(0, ct->find(';'))));
  const ImageType* match = nullptr;
  for (const auto& t : kImageTypes)
    if (type == t.mime) match = &t;
  if (!match) return Answer::failure("Not an image (" + type + ")");
  (void)write_file_atomically(dir / (key + "." + match->ext), r->body);
  // The image is returned even when its cache file could not be written; the next call then
  // fetches it again.
  return Answer::success(data_url(match->mime, r->body));
}

}  // namespace wm::addons
