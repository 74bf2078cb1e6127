/*
 * Carries out the device sign-in with the account site and turns its JSON into answers.
 * account_begin_link gets the codes, which decode_device_code checks; each account_poll_link then
 * sends the device code back once and leaves any repeating to its caller. read_poll_answer sorts
 * the reply into a token, a status or an error, and a token is stored before the name behind it is
 * looked up.
 */
#include "account/link.h"

#include <variant>

#include "account/session.h"
#include "core/outside_json.h"

namespace wm::account {

using shell::Answer;
using shell::json;

namespace {

Answer decoding_failure(const std::string& detail) { return Answer::failure(decoding_error(detail)); }

// Only prepares the request, so a caller can still set read_body before performing it.
net::Request json_post(const HttpClient& client, std::string url, const json& body) {
  net::Request request = client.request("POST", std::move(url));
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body.dump();
  return request;
}

}  // namespace

// Builds a new object from six known fields, so anything else the site sends is dropped. The first
// three texts must be there; the complete address and the two numbers may be missing or null and
// come out as null, so every success holds all six keys.
Answer decode_device_code(std::string_view body) {
  const OutsideJson doc = parse_outside_json(body, {.refuse_repeated_keys = true});
  if (!doc) return decoding_failure(doc.error);
  const nlohmann::json& v = *doc.value;
  if (!v.is_object()) return decoding_failure("expected an object");
  json out = json::object();
  for (const char* key : {"device_code", "user_code", "verification_uri"}) {
    const auto it = v.find(key);
    if (it == v.end()) return decoding_failure(std::string("missing field `") + key + "`");
    if (!it->is_string()) return decoding_failure(std::string("`") + key + "` is not a text");
    out[key] = it->get<std::string>();
  }
  if (const auto it = v.find("verification_uri_complete"); it == v.end() || it->is_null())
    out["verification_uri_complete"] = nullptr;
  else if (it->is_string())
    out["verification_uri_complete"] = it->get<std::string>();
  else
    return decoding_failure("`verification_uri_complete` is not a text");
  // Only an unsigned integer in range: the reader keeps a negative number signed and one past
  // 64 bits as a floating-point number, so neither passes.
  for (const char* key : {"expires_in", "interval"}) {
    // 5 passes, while "5", -5, 5.0 and 18446744073709551616 each fail the whole answer.
    const auto it = v.find(key);
    if (it == v.end() || it->is_null())
      out[key] = nullptr;
    else if (it->is_number_unsigned())
      out[key] = it->get<uint64_t>();
    else
      return decoding_failure(std::string("`") + key + "` is not an unsigned 64-bit integer");
  }
  return Answer::success(std::move(out));
}

Answer account_begin_link(const AccountEnv& env) {
  const HttpClient client = http_client(env);
  net::Request request =
      json_post(client, env.site_base + "/api/auth/device/code", json{{"client_id", kClientId}});
  // The body of a refused request is not read, since the error below is made from the status
  // alone.
  request.read_body = [](long status) { return status >= 200 && status <= 299; };
  const net::Result result = net::perform(request);
  if (const auto* error = std::get_if<net::Error>(&result))
    return Answer::failure(network_error(env.site_host, *error));
  const auto& response = std::get<net::Response>(result);
  if (!response.ok())
    return Answer::failure(env.site_host + " returned HTTP " + net::status_text(response.status) +
                           " starting the sign-in");
  return decode_device_code(response.body);
}

// Each return fills just one of token, status and error, and the caller tests them in that order.
// A text access_token is looked at first and decides the outcome, even when the same reply also
// holds an error code.
PollAnswer read_poll_answer(std::string_view body, std::string_view host) {
  const OutsideJson doc = parse_outside_json(body, {.refuse_repeated_keys = true});
  if (!doc) return {{}, {}, decoding_error(doc.error)};
  const nlohmann::json& v = *doc.value;
  const std::string unexpected = "Unexpected response from " + std::string(host) + ": ";
  const nlohmann::json* error = nullptr;
  if (v.is_object()) {
    if (const auto it = v.find("access_token"); it != v.end() && it->is_string()) {
      // It goes into every later request's Authorization header, so it must be able to.
      if (!net::is_header_safe(it->get_ref<const std::string&>()))
        return {{}, {}, unexpected + "invalid access token"};
      return {it->get<std::string>(), {}, {}};
    }
    if (const auto it = v.find("error"); it != v.end() && it->is_string()) error = &*it;
  }
  if (!error) return {{}, {}, unexpected + "no error code"};
  const std::string& code = error->get_ref<const std::string&>();
  const char* status = code == "authorization_pending" ? "pending"
                       : code == "slow_down"           ? "slow_down"
                       : code == "access_denied"       ? "denied"
                       : code == "expired_token"       ? "expired"
                                                       : nullptr;
  // Waiting and refusal both count as answers, so those polls succeed with a status; any other
  // code becomes a failure that quotes it.
  if (!status) return {{}, {}, unexpected + code};
  return {{}, status, {}};
}

Answer account_poll_link(const AccountEnv& env, std::string_view device_code) {
  const HttpClient client = http_client(env);
  json body = json::object();
  body["client_id"] = kClientId;
  body["device_code"] = device_code;
  body["grant_type"] = "urn:ietf:params:oauth:grant-type:device_code";
  const net::Result result = net::perform(json_post(client, env.site_base + "/api/auth/device/token", body));
  if (const auto* error = std::get_if<net::Error>(&result))
    return Answer::failure(network_error(env.site_host, *error));
  // The status is not looked at: the grant's errors come with 400.
  const PollAnswer poll = read_poll_answer(std::get<net::Response>(result).body, env.site_host);
  json answer = json::object();
  if (poll.token) {
    // Comes before "linked" is reported: if the token cannot be kept, the poll fails and no name
    // is asked for.
    if (auto failed = store_session_token(env, *poll.token)) return Answer::failure(*failed);
    // The name is an extra: when the lookup fails it is null and the sign-in still counts.
    const auto name = fetch_session_name(env, client, *poll.token);
    answer["status"] = "linked";
    answer["name"] = name ? json(*name) : json(nullptr);
    return Answer::success(std::move(answer));
  }
  // With neither a token nor a status, error holds the reason.
  if (!poll.status) return Answer::failure(poll.error);
  answer["status"] = *poll.status;
  answer["name"] = nullptr;
  return Answer::success(std::move(answer));
}

// Asks the site whose session this is. A network failure, unreadable JSON, or a missing or
// mistyped user or name all give nothing, without a reason. The HTTP status is not looked at; only
// a text at user.name counts.
std::optional<std::string> fetch_session_name(const AccountEnv& env, const HttpClient& client,
                                              std::string_view session_token) {
  net::Request request = client.request("GET", env.site_base + "/api/auth/get-session");
  request.headers = {{"Authorization", "Bearer " + std::string(session_token)}};
  const net::Result result = net::perform(request);
  const auto* response = std::get_if<net::Response>(&result);
  if (!response) return std::nullopt;
  const OutsideJson doc = parse_outside_json(response->body);
  if (!doc || !doc.value->is_object()) return std::nullopt;
  const auto user = doc.value->find("user");
  if (user == doc.value->end() || !user->is_object()) return std::nullopt;
  const auto name = user->find("name");
  if (name == user->end() || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

}  // namespace wm::account
