/*
 * Sends speech and voice-list requests to the service and turns the answers into audio bytes or
 * JSON records. Both calls check the key first, build their request through request_for and pass
 * the outcome to failure_of, so the Response is read after errors are ruled out. The voice list
 * then goes through parse_voices, which needs no network and reduces each voice to the fields used
 * here. Failures come back as error texts in the Result.
 */
#include "speech/cloud_voice.h"

#include <cstdlib>

#include "core/outside_json.h"
#include "net/http.h"
#include "net/user_agent.h"
#include "text/utf8.h"

namespace wm::speech {

namespace {

using shell::json;
using Text = shell::Result<std::string>;

// Upper bounds handed to the request as max_body: 64 MiB for audio, 8 MiB for the voice list.
constexpr uint64_t kMaxAudio = 64u * 1024 * 1024;
constexpr uint64_t kMaxVoices = 8u * 1024 * 1024;

// A header value may hold no control byte at all: libcurl would send a CR LF as a header line
// of its own.
bool is_header_value(std::string_view value) {
  // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and be
  // refused as a control byte. An empty value passes.
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// The voice id as one path segment: every byte outside the unreserved set percent-encoded, so
// no id can leave "/v1/text-to-speech/" or add a query.
std::string encode_segment(std::string_view segment) {
  // The slash in "a/b" is 0x2F: the high half gives '2', the low half 'F', so the result is
  // "a%2Fb". Dots pass unchanged, which is why speak_elevenlabs refuses "." and ".." itself.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : segment) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// Strips ASCII white space at both ends. The result is a view into the caller's text and must not
// outlive it.
std::string_view trim(std::string_view s) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

net::Request request_for(const CloudVoiceEnv& env, std::string url, std::string_view api_key,
                         std::chrono::milliseconds timeout, uint64_t max_body) {
  net::Request request;
  request.url = std::move(url);
  request.user_agent = env.user_agent;
  request.ca_file = env.ca_file;
  request.headers = {{"xi-api-key", std::string(api_key)}};
  request.timeout = timeout;
  request.connect_timeout = env.connect_timeout;
  request.max_body = max_body;
  // The key would follow a redirect anywhere, over plain http too.
  request.follow_redirects = false;
  // Plain http is permitted only if the configured base address itself uses it.
  request.allow_http = env.base_url.starts_with("http://");
  return request;
}

// The answer of a call that did not end in 2xx with a whole body, or none.
std::optional<std::string> failure_of(const net::Result& result) {
  // An Error may still carry a status when the answer began to arrive. A 200 whose body broke off
  // gives kBodyBroken, a broken 500 is reported by its status without the body, and a timeout or a
  // status of 0 falls through to the network error.
  if (const auto* error = std::get_if<net::Error>(&result)) {
    // Running out of time is a transport failure, whatever had arrived by then.
    if (error->status != 0 && error->kind != net::ErrorKind::Timeout) {
      // The status came, the body broke off.
      if (error->status < 200 || error->status > 299)
        return "ElevenLabs returned HTTP " + net::status_text(error->status) + ": ";
      return std::string(kBodyBroken);
    }
    return kNetworkError + error->message;
  }
  const auto& response = std::get<net::Response>(result);
  // The body of a refusal goes into the message, so it is made valid UTF-8 first.
  if (!response.ok())
    return "ElevenLabs returned HTTP " + net::status_text(response.status) + ": " +
           text::utf8_lossy(response.body);
  return std::nullopt;
}

// A JSON value's member as text, or none when it is missing or of another kind.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  // Calling find on an array or a string is avoided here, so lookups can be chained on JSON of
  // unknown shape. The pointer refers into the object and lives as long as it does.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

CloudVoiceEnv cloud_voice_env() {
  CloudVoiceEnv env;
  env.base_url = WICKMERE_VOICE_BASE_URL;
#ifdef WICKMERE_TEST_FAULTS
  // Test builds only: the end-to-end tests point the service at a loopback server.
  if (const char* url = std::getenv("WICKMERE_TEST_VOICE_URL");
      url && std::string_view(url).starts_with("http://127.0.0.1:"))
    env.base_url = url;
#endif
  while (env.base_url.ends_with('/')) env.base_url.pop_back();
  env.user_agent = net::product_user_agent();
  return env;
}

Text speak_elevenlabs(const CloudVoiceEnv& env, std::string_view text, std::string_view api_key,
                      std::string_view voice_id) {
  // Tested before the voice id and the key, so a blank text succeeds even when those are unusable.
  if (trim(text).empty()) return Text::success({});
  // A "." or ".." segment could be resolved as a path step and change which address is called.
  if (voice_id.empty() || voice_id == "." || voice_id == "..") return Text::failure(kInvalidVoiceId);
  if (!is_header_value(api_key)) return Text::failure(kInvalidKeyHeader);
  net::Request request = request_for(env, env.base_url + "/v1/text-to-speech/" + encode_segment(voice_id),
                                     api_key, env.speak_timeout, kMaxAudio);
  request.method = "POST";
  json body = json::object();
  body["model_id"] = "eleven_flash_v2_5";
  body["text"] = std::string(text);
  // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw out
  // of this function.
  request.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  request.headers.emplace_back("Content-Type", "application/json");
  const net::Result result = net::perform(request);
  // Must come before std::get below, which throws if the result holds an Error.
  if (auto failure = failure_of(result)) return Text::failure(std::move(*failure));
  return Text::success(std::move(std::get<net::Response>(result).body));
}

shell::Result<json> list_elevenlabs_voices(const CloudVoiceEnv& env, std::string_view api_key) {
  if (!is_header_value(api_key)) return shell::Result<json>::failure(kInvalidKeyHeader);
  const net::Result result =
      net::perform(request_for(env, env.base_url + "/v1/voices", api_key, env.list_timeout, kMaxVoices));
  if (auto failure = failure_of(result)) return shell::Result<json>::failure(std::move(*failure));
  return parse_voices(std::get<net::Response>(result).body);
}

shell::Result<json> parse_voices(std::string_view body) {
  const OutsideJson parsed = parse_outside_json(body);
  if (!parsed.value) return shell::Result<json>::failure(kVoicesNotJson);
  const nlohmann::json* voices = member(*parsed.value, "voices");
  if (voices == nullptr || !voices->is_array()) return shell::Result<json>::failure(kNoVoicesList);
  json out = json::array();
  for (const nlohmann::json& voice : *voices) {
    const nlohmann::json* id = member(voice, "voice_id");
    const nlohmann::json* name = member(voice, "name");
    // An entry without a text id and a text name is skipped rather than failing the whole list.
    if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string()) continue;
    json record = json::object();
    record["voiceId"] = id->get<std::string>();
    record["name"] = name->get<std::string>();
    const nlohmann::json* category = member(voice, "category");
    // An optional field that is missing or of another type becomes null, so the key is present in
    // each record and "unknown" stays distinct from false.
    record["category"] =
        category && category->is_string() ? json(category->get<std::string>()) : json(nullptr);
    const nlohmann::json* owner = member(voice, "is_owner");
    record["isOwner"] = owner && owner->is_boolean() ? json(owner->get<bool>()) : json(nullptr);
    const nlohmann::json* sharing = member(voice, "sharing");
    // The flag sits one level down, in "sharing"; if that is missing or not an object, the result
    // is null as well.
    const nlohmann::json* free_users = sharing ? member(*sharing, "free_users_allowed") : nullptr;
    record["freeUsersAllowed"] =
        free_users && free_users->is_boolean() ? json(free_users->get<bool>()) : json(nullptr);
    // Unlike the fields above, missing tiers give an empty array, and entries that are not text
    // are dropped.
    json tiers = json::array();
    if (const nlohmann::json* t = member(voice, "available_for_tiers"); t && t->is_array())
      for (const nlohmann::json& tier : *t)
        if (tier.is_string()) tiers.push_back(tier.get<std::string>());
    record["availableForTiers"] = std::move(tiers);
    out.push_back(std::move(record));
  }
  // Reached both for an empty "voices" array and for one whose entries were all skipped.
  if (out.empty()) return shell::Result<json>::failure(kNoVoices);
  return shell::Result<json>::success(std::move(out));
}

}  // namespace wm::speech
