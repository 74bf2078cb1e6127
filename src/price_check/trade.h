// The trade service's search, fetch and reference lists, as the price view asks for them.
// Error texts are the contract with the view: the `trade:` ones are machine-readable, the
// others are shown as they are.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ipc.h"
#include "net/http.h"
#include "price_check/pacing.h"

namespace wm::price_check {

using shell::Answer;
using shell::json;

// Where the trade requests go and how they are paced. The program uses trade_env(); tests
// point base_url at a loopback server and give pacing a fake clock.
struct TradeEnv {
  std::string base_url;  // an origin with a trailing "/", e.g. "https://host/"
  std::string user_agent;
  Pacing* pacing = nullptr;
  std::chrono::milliseconds request_timeout{20000};
  std::chrono::milliseconds data_timeout{8000};
};

// The trade site of the build settings, the program's User-Agent and the process-wide pacing.
// A test build may point the base at a loopback server.
TradeEnv trade_env();

// base + segments; each segment percent-encoded as one path segment ("." and ".." add none).
Answer trade_url(std::string_view base, std::initializer_list<std::string_view> segments);

// The search answer's id, its total and the first string ids to fetch.
struct SearchAnswer {
  std::string id;
  uint64_t total = 0;
  std::vector<std::string> ids;
};
// Each reader answers the record or the command's error text for a body that is not JSON.
std::variant<SearchAnswer, std::string> read_search_answer(std::string_view body);
std::variant<json, std::string> read_fetch_answer(std::string_view body);  // listing records

// The text for a response that is neither 2xx nor 429.
std::string http_error(long status, std::string_view body);

Answer price_check_search(const TradeEnv& env, std::string_view league, std::string_view query_json);
Answer price_check_data(const TradeEnv& env, std::string_view kind);

}  // namespace wm::price_check
