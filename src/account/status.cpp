#include "account/status.h"

#include <variant>

#include "account/session.h"
#include "core/outside_json.h"

namespace wm::account {

using shell::Answer;
using shell::json;

namespace {

net::Request bearer(const HttpClient& client, std::string method, std::string url, std::string_view token) {
  net::Request request = client.request(std::move(method), std::move(url));
  request.headers = {{"Authorization", "Bearer " + std::string(token)}};
  return request;
}

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json not_linked() {
  json status = json::object();
  status["linked"] = false;
  status["name"] = nullptr;
  status["poe_linked"] = false;
  status["poe_expired"] = false;
  status["poe_name"] = nullptr;
  return status;
}

}  // namespace

TokenRecord read_token_record(const nlohmann::json& record) {
  TokenRecord out;
  if (!record.is_object()) return out;
  auto flag = [&](const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
  };
  auto text = [&](const char* key) -> std::optional<std::string> {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  out.linked = flag("linked");
  out.expired = flag("expired");
  out.access_token = text("accessToken");
  out.expires_at = text("expiresAt");
  out.uuid = text("uuid");
  out.name = text("name");
  out.user_agent = text("userAgent");
  return out;
}

TokenFetch poe_token_raw(const AccountEnv& env, const HttpClient& client, std::string_view session_token) {
  net::Request request = bearer(client, "GET", env.site_base + "/api/app/poe-token", session_token);
  request.read_body = [](long status) { return status >= 200 && status <= 299; };
  const net::Result result = net::perform(request);
  if (const auto* error = std::get_if<net::Error>(&result))
    return {std::nullopt, network_error(env.site_host, *error)};
  const auto& response = std::get<net::Response>(result);
  if (response.status == 401) return {std::nullopt, "app session rejected"};
  // An outage or a refusal is not a record: read as one, it would say "not connected".
  if (!response.ok())
    return {std::nullopt, env.site_host + " returned HTTP " + net::status_text(response.status) +
                              " fetching the game token"};
  OutsideJson doc = parse_outside_json(response.body);
  if (!doc) return {std::nullopt, decoding_error(doc.error)};
  return {std::move(doc.value), {}};
}

Answer account_status(const AccountEnv& env) {
  const keyring::Outcome stored = load_session_token(env);
  if (stored.error) return Answer::failure(*stored.error);
  if (!stored.value) return Answer::success(not_linked());
  const std::string& token = *stored.value;
  const HttpClient client = http_client(env);
  const net::Result result =
      net::perform(bearer(client, "GET", env.site_base + "/api/auth/get-session", token));
  if (const auto* error = std::get_if<net::Error>(&result))
    return Answer::failure(network_error(env.site_host, *error));
  const auto& response = std::get<net::Response>(result);
  // Only the site's own word ends the session: a refusal, or a success without a user. An
  // outage (a 500, a proxy's 502, a 429) keeps the token, as an unreachable site does.
  std::optional<std::string> name;
  if (response.ok()) {
    const OutsideJson doc = parse_outside_json(response.body);
    if (doc && doc.value->is_object())
      if (const auto user = doc.value->find("user"); user != doc.value->end() && user->is_object())
        if (const auto n = user->find("name"); n != user->end() && n->is_string())
          name = n->get<std::string>();
  } else if (response.status != 401 && response.status != 403) {
    return Answer::failure(env.site_host + " returned HTTP " + net::status_text(response.status) +
                           " checking the sign-in");
  }
  if (!name) {
    (void)clear_session_token(env);  // a failure to forget it changes nothing of the answer
    return Answer::success(not_linked());
  }
  const TokenFetch fetched = poe_token_raw(env, client, token);
  const TokenRecord record = fetched.record ? read_token_record(*fetched.record) : TokenRecord{};
  json status = json::object();
  status["linked"] = true;
  status["name"] = *name;
  status["poe_linked"] = record.linked;
  status["poe_expired"] = record.expired;
  status["poe_name"] = text_or_null(record.name);
  return Answer::success(std::move(status));
}

Answer account_unlink(const AccountEnv& env) {
  const keyring::Outcome stored = load_session_token(env);
  if (stored.error) return Answer::failure(*stored.error);
  if (stored.value) {
    // Best effort: whatever the site answers, the token goes.
    const HttpClient client = http_client(env);
    net::Request request = bearer(client, "POST", env.site_base + "/api/auth/sign-out", *stored.value);
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = "{}";
    request.read_body = [](long) { return false; };
    (void)net::perform(request);
  }
  if (auto failed = clear_session_token(env)) return Answer::failure(*failed);
  return Answer::success(nullptr);
}

Answer account_poe_token(const AccountEnv& env) {
  const keyring::Outcome stored = load_session_token(env);
  if (stored.error) return Answer::failure(*stored.error);
  if (!stored.value) return Answer::failure("Not signed in to Tallowmark");
  const HttpClient client = http_client(env);
  const TokenFetch fetched = poe_token_raw(env, client, *stored.value);
  if (!fetched.record) return Answer::failure(fetched.error);
  const TokenRecord record = read_token_record(*fetched.record);
  json info = json::object();
  info["linked"] = record.linked;
  info["expired"] = record.expired;
  info["access_token"] = text_or_null(record.access_token);
  info["expires_at"] = text_or_null(record.expires_at);
  info["uuid"] = text_or_null(record.uuid);
  info["name"] = text_or_null(record.name);
  return Answer::success(std::move(info));
}

}  // namespace wm::account
