/*
 * Runs a price search as two requests, a POST that yields listing ids and a GET that fetches the
 * first ten, and flattens the listings into one record for the view. Both go through paced(),
 * which waits for the gap, records the block a response asks for and turns failures into error
 * text; the reference lists are requested directly, outside the pacing. Service bodies and the
 * page's query are read through parse(), and fields are looked up with at(), so a missing or
 * mistyped field becomes a default or an error text. A failed step ends the command without a
 * partial result.
 */
#include "price_check/trade.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "core/outside_json.h"
#include "net/user_agent.h"

#ifndef WICKMERE_TRADE_BASE_URL
#define WICKMERE_TRADE_BASE_URL "https://www.pathofexile.com/"
#endif

namespace wm::price_check {

namespace {

constexpr size_t kMaxFetchIds = 10;
constexpr size_t kRefusedChars = 120;

// Covers the spaces outside ASCII as well, such as the no-break space U+00A0. Zero-width
// characters like U+200B are not in the set and stay part of the text.
bool is_unicode_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// Decodes one UTF-8 sequence at s[i]; a broken one counts as one byte.
uint32_t decode(std::string_view s, size_t i, size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
  };
  // Each return uses the comma operator: len is set first and the value after the comma is
  // returned. The bytes E2 80 89 give len 3 and 0x2000 | 0 | 9 = U+2009, a thin space.
  if (b < 0x80) return len = 1, b;
  if ((b & 0xe0) == 0xc0 && cont(1)) return len = 2, ((b & 0x1fu) << 6) | (s[i + 1] & 0x3f);
  if ((b & 0xf0) == 0xe0 && cont(1) && cont(2))
    return len = 3, ((b & 0x0fu) << 12) | ((s[i + 1] & 0x3fu) << 6) | (s[i + 2] & 0x3f);
  if ((b & 0xf8) == 0xf0 && cont(1) && cont(2) && cont(3))
    return len = 4,
           ((b & 0x07u) << 18) | ((s[i + 1] & 0x3fu) << 12) | ((s[i + 2] & 0x3fu) << 6) | (s[i + 3] & 0x3f);
  // A stray or cut-off sequence still advances by one byte, so the loops that add len cannot
  // stall. U+FFFD is not a space, so trimming keeps such bytes.
  return len = 1, 0xfffd;
}

std::string_view trim_unicode(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    size_t len = 1;
    if (!is_unicode_space(decode(s, start, len))) break;
    start += len;
  }
  // The end is found by walking forward, because sequences are decoded from their first byte.
  // last_kept marks the end of the last non-space character, so inner spaces survive: " a b " ends
  // with start 1 and last_kept 4, giving "a b".
  size_t end = start, last_kept = start;
  while (end < s.size()) {
    size_t len = 1;
    const bool space = is_unicode_space(decode(s, end, len));
    end += len;
    if (!space) last_kept = end;
  }
  return s.substr(start, last_kept - start);
}

std::string first_chars(std::string_view s, size_t count) {
  size_t i = 0;
  for (size_t n = 0; n < count && i < s.size(); ++n) {
    size_t len = 1;
    // Only the length is used: the count is in code points, and the cut falls between sequences,
    // never inside a valid one.
    decode(s, i, len);
    i += len;
  }
  return std::string(s.substr(0, i));
}

std::string encode_segment(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    // The kept bytes are those a path segment may hold literally. "/", "?", "#" and "%" are not
    // among them, so a segment cannot open a new one or start a query: "a/b" becomes "a%2Fb". Text
    // that is already encoded gets encoded again.
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The service's answers read a number too large for a double as null, as each field's rule
// reads a value that is not a number; the page's query is the page's own JSON and is read as
// it stands.
std::optional<json> parse(std::string_view text, std::string& error, bool from_service = true) {
  auto doc = parse_outside_ordered_json(text, {.overflowing_numbers_as_null = from_service});
  if (!doc) error = std::move(doc.error);
  return std::move(doc.value);
}

// Walks nested objects key by key and answers nullptr as soon as a key is missing or a step is not
// an object. The pointer leads into `v`, which must outlive it. A JSON null at the end of the path
// is still found, so callers check the type as well.
const json* at(const json& v, std::initializer_list<const char*> path) {
  const json* cur = &v;
  for (const char* key : path) {
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(key);
    if (it == cur->end()) return nullptr;
    cur = &*it;
  }
  return cur;
}

std::string string_at(const json& v, std::initializer_list<const char*> path) {
  const json* found = at(v, path);
  return found && found->is_string() ? found->get<std::string>() : std::string();
}

// Writes all its keys whatever the entry looks like, with null for a missing number and empty text
// for a missing string. price_check_search relies on this when it reads "amount" and "currency"
// without looking for them first. An item level that is negative or fractional also becomes null.
json listing_record(const json& entry) {
  json record = json::object();
  const json* price = at(entry, {"listing", "price"});
  const json* amount = price ? at(*price, {"amount"}) : nullptr;
  record["amount"] = amount && amount->is_number() ? json(amount->get<double>()) : json(nullptr);
  record["currency"] = price ? string_at(*price, {"currency"}) : std::string();
  const json* item = at(entry, {"item"});
  const json* ilvl = item ? at(*item, {"ilvl"}) : nullptr;
  record["ilvl"] = ilvl && ilvl->is_number_unsigned() ? json(ilvl->get<uint64_t>()) : json(nullptr);
  record["indexed"] = string_at(entry, {"listing", "indexed"});
  record["name"] = item ? string_at(*item, {"name"}) : std::string();
  record["typeLine"] = item ? string_at(*item, {"typeLine"}) : std::string();
  return record;
}

// One paced request. Any response, whatever its status, records the block it asks for; a 429
// answers the same seconds. nullopt with `error` set ends the search.
std::optional<net::Response> paced(const TradeEnv& env, net::Request request, std::string& error,
                                   bool check_block = false) {
  env.pacing->pace();
  if (check_block)
    if (auto secs = env.pacing->blocked_secs()) {
      // The request already passed pace(), so the observer is told that it is finished; the gap it
      // took stays taken.
      env.pacing->not_sent();
      error = "trade:limit:" + std::to_string(*secs);
      return std::nullopt;
    }
  const net::Result result = net::perform(request);
  if (std::holds_alternative<net::Error>(result)) {
    env.pacing->not_sent();
    error = "trade:down:0";
    return std::nullopt;
  }
  net::Response response = std::get<net::Response>(result);
  const auto status = static_cast<uint16_t>(response.status);
  const uint64_t wait = rate_limit_wait(status, response.headers);
  env.pacing->block_for(wait);
  if (status == 429) {
    // The wait is at least 1 here, because rate_limit_wait falls back to its default for a 429
    // that names none.
    error = "trade:limit:" + std::to_string(wait);
    return std::nullopt;
  }
  if (!response.ok()) {
    error = http_error(response.status, response.body);
    return std::nullopt;
  }
  return response;
}

net::Request trade_request(const TradeEnv& env, std::string method, std::string url, std::string referer) {
  net::Request request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.user_agent = env.user_agent;
  request.timeout = env.request_timeout;
  request.headers = {{"Referer", std::move(referer)}, {"Accept", "application/json"}};
  return request;
}

}  // namespace

TradeEnv trade_env() {
  TradeEnv env;
  env.base_url = WICKMERE_TRADE_BASE_URL;
#ifdef WICKMERE_TEST_FAULTS
  // Test builds only: the end-to-end tests point the trade site at a loopback server.
  if (const char* url = std::getenv("WICKMERE_TEST_TRADE_URL");
      url && std::string_view(url).starts_with("http://127.0.0.1:"))
    env.base_url = url;
#endif
  // The page and fetch addresses are built by appending straight to base_url, so the slash must be
  // there.
  if (!env.base_url.ends_with('/')) env.base_url += '/';
  env.user_agent = net::product_user_agent();
  env.pacing = &trade_pacing();
  return env;
}

Answer trade_url(std::string_view base, std::initializer_list<std::string_view> segments) {
  const size_t scheme = base.find("://");
  if (scheme == std::string_view::npos || scheme == 0 || base.size() == scheme + 3)
    return Answer::failure("URL non valido: " + std::string(base) + " is not an absolute address");
  // Segments appended after a "?" or "#" would land in the query or fragment instead of the path.
  if (base.find_first_of("?#") != std::string_view::npos) return Answer::failure("URL non valido");
  std::string url(base);
  if (url.find('/', scheme + 3) == std::string::npos) url += '/';
  for (std::string_view segment : segments) {
    // encode_segment leaves dots as they are, and a URL parser would resolve these two as path
    // steps; dropping them keeps the address below the base.
    if (segment == "." || segment == "..") continue;
    if (!url.ends_with('/')) url += '/';
    url += encode_segment(segment);
  }
  return Answer::success(url);
}

std::string http_error(long status, std::string_view body) {
  std::string ignored;
  // A body that is not JSON is no error of its own; it only means there is no message to show.
  // Status 400 with error.message "Bad stat" gives "trade:refused:Bad stat", while a 503, or a 4xx
  // without a message, gives "trade:down:" and the status.
  if (auto parsed = parse(body, ignored)) {
    const json* message = at(*parsed, {"error", "message"});
    if (message && message->is_string() && status >= 400 && status <= 499)
      return "trade:refused:" + first_chars(message->get<std::string>(), kRefusedChars);
  }
  return "trade:down:" + std::to_string(status);
}

std::variant<SearchAnswer, std::string> read_search_answer(std::string_view body) {
  std::string error;
  const auto answer = parse(body, error);
  if (!answer) return "Risposta search non valida: " + error;
  const json* id = at(*answer, {"id"});
  // The id is required because the result link and the fetch request are both built from it; a
  // missing total merely reads as 0 and a missing result list as no ids.
  if (!id || !id->is_string()) return std::string("La risposta trade non contiene id.");
  SearchAnswer out;
  out.id = id->get<std::string>();
  const json* total = at(*answer, {"total"});
  out.total = total && total->is_number_unsigned() ? total->get<uint64_t>() : 0;
  if (const json* result = at(*answer, {"result"}); result && result->is_array())
    for (const json& entry : *result) {
      // The limit counts the ids kept, so entries that are not strings are skipped without using
      // up a place.
      if (out.ids.size() == kMaxFetchIds) break;
      if (entry.is_string()) out.ids.push_back(entry.get<std::string>());
    }
  return out;
}

std::variant<json, std::string> read_fetch_answer(std::string_view body) {
  std::string error;
  const auto listings = parse(body, error);
  if (!listings) return "Risposta fetch non valida: " + error;
  json records = json::array();
  if (const json* result = at(*listings, {"result"}); result && result->is_array())
    for (const json& entry : *result) records.push_back(listing_record(entry));
  return records;
}

Answer price_check_search(const TradeEnv& env, std::string_view league_arg, std::string_view query_json) {
  const std::string league(trim_unicode(league_arg));
  if (league.empty()) return Answer::failure("Scegli una lega (es. Standard).");
  std::string error;
  const auto query = parse(query_json, error, /*from_service=*/false);
  if (!query) return Answer::failure("Query JSON non valida: " + error);
  if (!query->is_object() || !query->contains("query"))
    return Answer::failure("Query JSON senza oggetto \"query\".");
  // Asked before pacing too, so that during a known block the caller gets its answer at once
  // instead of first sleeping through the gap.
  if (auto secs = env.pacing->blocked_secs()) return Answer::failure("trade:limit:" + std::to_string(*secs));

  const std::string page = env.base_url + "trade2/search/poe2/" + league;
  // The league is the player's text: one that would break the header goes nowhere.
  if (!net::is_header_safe(page)) return Answer::failure("trade:down:0");
  const Answer search_url = trade_url(env.base_url, {"api", "trade2", "search", league});
  if (!search_url.ok) return search_url;

  net::Request search = trade_request(env, "POST", search_url.value.get<std::string>(), page);
  search.headers.emplace_back("Content-Type", "application/json");
  // With the default handler dump() throws on invalid UTF-8; `replace` writes U+FFFD for the bad
  // bytes instead.
  search.body = query->dump(-1, ' ', false, json::error_handler_t::replace);
  // Asked again once the pace lets this search through: a block recorded while it queued
  // (by another search's answer) must keep it from reaching the service.
  const auto searched = paced(env, std::move(search), error, /*check_block=*/true);
  if (!searched) return Answer::failure(error);

  auto answer = read_search_answer(searched->body);
  if (auto* e = std::get_if<std::string>(&answer)) return Answer::failure(*e);
  const auto& [search_id, total, ids] = std::get<SearchAnswer>(answer);

  const std::string link = page + "/" + search_id;
  json record = json::object();
  record["currency"] = nullptr;
  record["min"] = nullptr;
  record["results"] = json::array();
  record["searchUrl"] = link;
  record["total"] = total;
  // With nothing to fetch, the search succeeds with empty results and skips the second request
  // along with its gap.
  if (ids.empty()) return Answer::success(std::move(record));

  // The ids come from the service: encoded, so none can change the address's shape.
  std::string fetch_url = env.base_url + "api/trade2/fetch/";
  for (size_t i = 0; i < ids.size(); ++i) fetch_url += (i ? "," : "") + encode_segment(ids[i]);
  fetch_url += "?query=" + encode_segment(search_id);
  if (!net::is_header_safe(link)) return Answer::failure("trade:down:0");
  // Sent without the block check: a block stops new searches, and this request completes one
  // already answered, even if that answer recorded a block. It still waits out the gap.
  const auto fetched = paced(env, trade_request(env, "GET", fetch_url, link), error);
  if (!fetched) return Answer::failure(error);
  auto listings = read_fetch_answer(fetched->body);
  if (auto* e = std::get_if<std::string>(&listings)) return Answer::failure(*e);
  // "currency" and "min" were added to the record above, so assigning them in the loop inserts no
  // member and this reference stays valid.
  json& results = record["results"];
  results = std::move(std::get<json>(listings));
  // Takes the first listing with a numeric amount and compares nothing: amounts null, 5, 3 give a
  // min of 5. It is the lowest price only as far as the service returned the listings in that
  // order.
  for (const json& listing : results)
    if (listing["amount"].is_number()) {
      record["currency"] = listing["currency"];
      record["min"] = listing["amount"];
      break;
    }
  return Answer::success(std::move(record));
}

Answer price_check_data(const TradeEnv& env, std::string_view kind) {
  // `kind` becomes part of the address, so only these three names go through.
  if (kind != "stats" && kind != "items" && kind != "leagues")
    return Answer::failure("Dato del trade sconosciuto.");
  const Answer url = trade_url(env.base_url, {"api", "trade2", "data", kind});
  if (!url.ok) return url;
  net::Request request;
  request.url = url.value.get<std::string>();
  request.user_agent = env.user_agent;
  request.timeout = env.data_timeout;
  request.headers = {{"Accept", "application/json"}};
  const net::Result result = net::perform(request);
  if (const auto* e = std::get_if<net::Error>(&result))
    return Answer::failure("Trade non raggiungibile: " + e->message);
  const auto& response = std::get<net::Response>(result);
  if (!response.ok()) return Answer::failure("Trade HTTP " + std::to_string(response.status));
  std::string error;
  auto parsed = parse(response.body, error);
  if (!parsed) return Answer::failure("Risposta del trade illeggibile: " + error);
  return Answer::success(std::move(*parsed));
}

}  // namespace wm::price_check
