// The device-code sign-in (OAuth 2.0 device authorization grant) at the account site: the
// program never asks for a password. The host keeps nothing between the two commands: the
// device code travels through the caller, and so does the waiting between polls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "account/site.h"
#include "shell/ipc.h"

namespace wm::account {

inline constexpr std::string_view kClientId = "tallowmark-app";

// DeviceCodeResponse from the site's answer, strictly: the three texts required, the rest text,
// unsigned 64-bit integer or null, and a key named twice refused. Answers the record with its
// keys in order, or the decoding error text.
shell::Answer decode_device_code(std::string_view body);

shell::Answer account_begin_link(const AccountEnv& env);

// One poll's answer read: a granted token, a status to answer ("pending", "slow_down", "denied",
// "expired"), or the error text. A token that could not go into a header is no grant.
struct PollAnswer {
  std::optional<std::string> token;
  std::optional<std::string> status;
  std::string error;
};
PollAnswer read_poll_answer(std::string_view body, std::string_view host);

// PollResult {status, name}; a granted token is stored before "linked" is answered.
shell::Answer account_poll_link(const AccountEnv& env, std::string_view device_code);

// The site user's display name under the session, or nothing; never fails.
std::optional<std::string> fetch_session_name(const AccountEnv& env, const HttpClient& client,
                                              std::string_view session_token);

}  // namespace wm::account
