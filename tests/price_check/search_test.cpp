/*
 * Runs the trade search and the trade data lists against a local HTTP fake, with time taken from a
 * fake clock. A search is one POST, then a GET for the first ids it returned; both pass through
 * the same pacing, and a rate limit answer blocks the searches that follow. The tests script the
 * fake's answers, then compare the command's JSON or error text with what they expect, and look at
 * the requests recorded to see what was sent and what was held back.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

#include "fake_clock.h"
#include "price_check/trade.h"
#include "trade_fake.h"

namespace {

using namespace std::chrono_literals;
using wm::price_check::Answer;
using wm::price_check::json;
using wm::price_check::Pacing;
using wm::price_check::TradeEnv;
using wm::price_check::testing::FakeClock;
using wm::price_check::testing::TradeFake;

// Carries a `sort` beside `query`, so a test can tell whether the whole text is sent or just the
// query object.
constexpr const char* kQuery =
    R"({"query":{"status":{"option":"available"},"stats":[]},"sort":{"price":"asc"}})";

// A fresh fake service, clock and pacing for one test, so a block left by one case cannot reach
// the next. The order of the members matters: `pacing` uses `clock`, and `env` points to `pacing`,
// so those used must be built first and destroyed last.
struct Trade {
  FakeClock clock;
  Pacing pacing{clock, &clock};
  TradeFake fake;
  TradeEnv env;
  Trade() {
    // The fake is already listening before a test sets its handlers, so a test has to set them
    // before its first request.
    fake.start();
    env.base_url = fake.base();
    env.user_agent = "Wickmere/1.0.12 (test)";
    env.pacing = &pacing;
  }
  Answer search(std::string_view league = "Standard", std::string_view query = kQuery) {
    return wm::price_check::price_check_search(env, league, query);
  }
};

void answer_json(httplib::Response& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// A success is turned into text that matches none of the expected errors, so a comparison fails
// with the unexpected value printed.
std::string error_of(const Answer& a) { return a.ok ? "(ok) " + a.value.dump() : a.error; }

TEST(TradeSearch, SearchesThenFetchesTheFirstTenStringIds) {
  Trade t;
  // The number and the null come first to show that the ten are counted after other types are
  // dropped: the fetch asks for id0 to id9, not for id0 to id7.
  json ids = json::array({1, nullptr});
  for (int i = 0; i < 25; ++i) ids.push_back("id" + std::to_string(i));
  t.fake.search = [&](const auto&, auto& res) {
    answer_json(res, {{"id", "Q1"}, {"total", 321}, {"result", ids}});
  };
  // Five entries that lack different parts. Each still gives a row, even the null one, with empty
  // text or null in the gaps. An `ilvl` of -3 or 7.5 becomes null, as 79 is the only one of them
  // that is a whole number of zero or more.
  t.fake.fetch = [](const auto&, auto& res) {
    answer_json(
        res,
        {{"result",
          json::array({
              {{"listing", {{"indexed", "2026-12-30T10:00:00Z"}}}, {"item", {{"typeLine", "Sapphire Ring"}}}},
              {{"listing", {{"price", {{"amount", 4}, {"currency", "exalted"}}}}},
               {"item", {{"name", "Doom Loop"}, {"typeLine", "Ruby Ring"}, {"ilvl", 79}}}},
              {{"listing", {{"price", {{"amount", 2.5}, {"currency", "divine"}}}}}, {"item", {{"ilvl", -3}}}},
              {{"item", {{"ilvl", 7.5}}}},
              nullptr,
          })}});
  };
  // The blanks around the league are dropped, and those inside it stay.
  const Answer a = t.search("  Rise of Ash  ");
  ASSERT_TRUE(a.ok) << a.error;
  const std::string page = t.fake.base() + "trade2/search/poe2/Rise of Ash";
  // `min` and `currency` come from the first entry with an amount, 4 exalted, and the later 2.5
  // divine does not replace it. The texts are compared because JSON values 4 and 4.0 count as
  // equal, while their dumps differ; this way the test also pins that amounts are written as
  // floating point.
  EXPECT_EQ(a.value.dump(), json({{"currency", "exalted"},
                                  {"min", 4.0},
                                  {"results", json::array({
                                                  {{"amount", nullptr},
                                                   {"currency", ""},
                                                   {"ilvl", nullptr},
                                                   {"indexed", "2026-12-30T10:00:00Z"},
                                                   {"name", ""},
                                                   {"typeLine", "Sapphire Ring"}},
                                                  {{"amount", 4.0},
                                                   {"currency", "exalted"},
                                                   {"ilvl", 79},
                                                   {"indexed", ""},
                                                   {"name", "Doom Loop"},
                                                   {"typeLine", "Ruby Ring"}},
                                                  {{"amount", 2.5},
                                                   {"currency", "divine"},
                                                   {"ilvl", nullptr},
                                                   {"indexed", ""},
                                                   {"name", ""},
                                                   {"typeLine", ""}},
                                                  {{"amount", nullptr},
                                                   {"currency", ""},
                                                   {"ilvl", nullptr},
                                                   {"indexed", ""},
                                                   {"name", ""},
                                                   {"typeLine", ""}},
                                                  {{"amount", nullptr},
                                                   {"currency", ""},
                                                   {"ilvl", nullptr},
                                                   {"indexed", ""},
                                                   {"name", ""},
                                                   {"typeLine", ""}},
                                              })},
                                  {"searchUrl", page + "/Q1"},
                                  {"total", 321}})
                                .dump());

  const auto seen = t.fake.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/api/trade2/search/Rise of Ash");
  EXPECT_EQ(seen[0].referer, page);
  EXPECT_EQ(seen[0].accept, "application/json");
  EXPECT_EQ(seen[0].content_type, "application/json");
  EXPECT_EQ(seen[0].user_agent, "Wickmere/1.0.12 (test)");
  // Both sides are parsed first, so the order of keys and the spacing of the body sent do not
  // matter.
  EXPECT_EQ(json::parse(seen[0].body), json::parse(kQuery));  // `sort` goes along unchanged
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].path, "/api/trade2/fetch/id0,id1,id2,id3,id4,id5,id6,id7,id8,id9");
  // The id from the search answer ties the fetch to its search, and it also ends the page address
  // in the referer.
  EXPECT_EQ(seen[1].query, "query=Q1");
  EXPECT_EQ(seen[1].referer, page + "/Q1");
  // The fetch waited its turn behind its own search.
  const auto passes = t.clock.passes();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_GE(passes[1] - passes[0], wm::price_check::kMinimumGap);
}

// With no ids there is nothing to ask for, so the answer is built from the search alone: a null
// price, no rows, but still a link to the search page.
TEST(TradeSearch, AnEmptyResultMakesNoFetch) {
  Trade t;
  t.fake.search = [](const auto&, auto& res) {
    answer_json(res, {{"id", "Q2"}, {"total", 0}, {"result", json::array()}});
  };
  const Answer a = t.search();
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value.dump(), json({{"currency", nullptr},
                                  {"min", nullptr},
                                  {"results", json::array()},
                                  {"searchUrl", t.fake.base() + "trade2/search/poe2/Standard/Q2"},
                                  {"total", 0}})
                                .dump());
  EXPECT_EQ(t.fake.seen().size(), 1u);
}

TEST(TradeSearch, RefusesBadArgumentsBeforeSending) {
  Trade t;
  // The first case has a bad league and a bad query, and the league's error wins, so it is checked
  // first. Its blanks include U+3000, the ideographic space, so trimming is not limited to ASCII.
  // A carriage return inside the league cannot be trimmed away and ends as trade:down:0 with
  // nothing sent.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {" \t\u3000 ", "not json", "Scegli una lega (es. Standard)."},
      {"Standard", "[1]", "Query JSON senza oggetto \"query\"."},
      {"Standard", "\"query\"", "Query JSON senza oggetto \"query\"."},
      {"Standard", "7", "Query JSON senza oggetto \"query\"."},
      {"Standard", "{\"sort\":{}}", "Query JSON senza oggetto \"query\"."},
      {"Stan\rdard", kQuery, "trade:down:0"},
      {"Standard\n", kQuery + std::string(), ""},  // trailing blanks are trimmed, so this one is sent
  };
  t.fake.search = [](const auto&, auto& res) { answer_json(res, {{"id", "Q"}, {"result", json::array()}}); };
  for (const auto& [league, query, want] : cases) {
    const Answer a = t.search(league, query);
    if (want.empty())
      EXPECT_TRUE(a.ok) << league;
    else
      EXPECT_EQ(error_of(a), want) << league << " " << query;
  }
  // One request for seven cases: just the league with the trailing newline got through. The count
  // has to be taken here, because the last search below sends another.
  EXPECT_EQ(t.fake.seen().size(), 1u);
  EXPECT_TRUE(error_of(t.search("Standard", "{nope")).starts_with("Query JSON non valida: "))
      << error_of(t.search("Standard", "{nope"));
  // A null `query` passes, so the check is for the key being there and not for the type of its
  // value.
  EXPECT_TRUE(t.search("Standard", R"({"query":null})").ok);
}

TEST(TradeSearch, StatusesBecomeTheTradeTexts) {
  // This is 122 characters, and the expected text keeps 120: all 118 x and two è. As è takes two
  // bytes in UTF-8, a cut at 120 bytes would have kept only one, so the limit counts characters
  // and does not split one.
  const std::string long_message = std::string(118, 'x') + "èèèè";
  struct Case {
    const char* what;
    std::function<void(httplib::Response&)> search;
    std::function<void(httplib::Response&)> fetch;
    std::string want;  // exact, or a prefix ending in ": "
  };
  // A message turns a 400 into trade:refused, but a 503 stays trade:down with or without one. A
  // body that is not JSON, or a message that is not text, also falls back to trade:down and the
  // status.
  const std::vector<Case> cases = {
      {"400 with a message",
       [&](auto& r) {
         answer_json(r, {{"error", {{"code", 2}, {"message", long_message}}}}, 400);
       },
       {},
       "trade:refused:" + std::string(118, 'x') + "èè"},
      {"503 with a message",
       [](auto& r) {
         answer_json(r, {{"error", {{"message", "Maintenance"}}}}, 503);
       },
       {},
       "trade:down:503"},
      {"400 that is not JSON",
       [](auto& r) { r.status = 400, r.set_content("<html>", "text/html"); },
       {},
       "trade:down:400"},
      {"404 with a message that is no text",
       [](auto& r) {
         answer_json(r, {{"error", {{"message", 5}}}}, 404);
       },
       {},
       "trade:down:404"},
      {"search answer not JSON",
       [](auto& r) { r.set_content("{", "application/json"); },
       {},
       "Risposta search non valida: "},
      {"search answer without id",
       [](auto& r) {
         // A numeric id counts as no id, and the search stops there even though it has a result to
         // fetch.
         answer_json(r, {{"id", 5}, {"result", json::array({"a"})}});
       },
       {},
       "La risposta trade non contiene id."},
      {"fetch answer not JSON",
       [](auto& r) {
         answer_json(r, {{"id", "Q"}, {"result", json::array({"a"})}});
       },
       [](auto& r) { r.set_content("nope", "text/plain"); }, "Risposta fetch non valida: "},
      {"fetch refused",
       [](auto& r) {
         answer_json(r, {{"id", "Q"}, {"result", json::array({"a"})}});
       },
       [](auto& r) {
         answer_json(r, {{"error", {{"message", "Invalid query"}}}}, 400);
       },
       "trade:refused:Invalid query"},
  };
  for (const auto& c : cases) {
    Trade t;
    t.fake.search = [&](const auto&, auto& res) { c.search(res); };
    // Where a case leaves `fetch` empty, calling it would throw `std::bad_function_call`. Those
    // cases fail at the search, so the handler is not reached.
    t.fake.fetch = [&](const auto&, auto& res) { c.fetch(res); };
    const std::string got = error_of(t.search());
    // A prefix is enough where the parser's own words follow, but there must be some words after
    // it.
    if (c.want.ends_with(": "))
      EXPECT_TRUE(got.starts_with(c.want) && got.size() > c.want.size()) << c.what << ": " << got;
    else
      EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(TradeSearch, TooManyRequestsBlocksTheNextSearchWithoutSendingIt) {
  struct Case {
    httplib::Headers headers;
    std::string first, second;
  };
  // The first error gives the wait as read from the answer; the second comes from the block and is
  // one higher, since the whole seconds left get one added. In the last case the word in
  // Retry-After is passed over and the state's running restriction of 30 decides.
  const std::vector<Case> cases = {
      {{}, "trade:limit:60", "trade:limit:61"},
      {{{"Retry-After", "120"}}, "trade:limit:120", "trade:limit:121"},
      {{{"Retry-After", "later"},
        {"X-Rate-Limit-Rules", "ip"},
        {"X-Rate-Limit-Ip", "5:10:30"},
        {"X-Rate-Limit-Ip-State", "6:10:30"}},
       "trade:limit:30",
       "trade:limit:31"},
  };
  for (const auto& c : cases) {
    Trade t;
    t.fake.search = [&](const auto&, auto& res) {
      res.status = 429;
      for (const auto& [k, v] : c.headers) res.set_header(k, v);
    };
    EXPECT_EQ(error_of(t.search()), c.first);
    EXPECT_EQ(error_of(t.search()), c.second);
    // Still one request after two searches: the second was refused before it was sent. It did not
    // sleep either, or its figure would be lower.
    EXPECT_EQ(t.fake.seen().size(), 1u);
  }
}

TEST(TradeSearch, AnAnswerAtItsLimitStillCountsButBlocksTheNextSearch) {
  Trade t;
  t.fake.search = [](const auto&, auto& res) {
    res.set_header("X-Rate-Limit-Rules", "Ip");
    res.set_header("X-Rate-Limit-Ip", "8:10:60,15:60:120");
    res.set_header("X-Rate-Limit-Ip-State", "8:10:0,3:60:0");
    answer_json(res, {{"id", "Q"}, {"total", 1}, {"result", json::array({"a"})}});
  };
  t.fake.fetch = [](const auto&, auto& res) { answer_json(res, {{"result", json::array()}}); };
  // The block set by the search's own answer does not stop that search's fetch, so the user still
  // gets the result already paid for.
  EXPECT_TRUE(t.search().ok);
  // Blocked for 10 s from the search's answer; the fetch's pace took 3.5 of them.
  EXPECT_EQ(error_of(t.search()), "trade:limit:7");
  EXPECT_EQ(t.fake.seen().size(), 2u);
  // The fetch left 6.5 s of the block, which was reported as 6 + 1 = 7. Moving on by exactly that
  // much ends the block, and the last request is then 6.5 s old, so the gap is kept as well.
  t.clock.advance(6500ms);
  EXPECT_TRUE(t.search().ok);
}

TEST(TradeSearch, NoServiceIsTradeDown) {
  Trade t;
  // The address is taken while the fake is still running and put back after the stop, so that the
  // requests go to a port where nobody listens.
  const std::string base = t.fake.base();
  t.fake.stop();  // the port is closed now
  t.env.base_url = base;
  EXPECT_EQ(error_of(t.search()), "trade:down:0");
  const Answer data = wm::price_check::price_check_data(t.env, "stats");
  // The same failure reads differently in the two commands: the search gives a code with status 0,
  // the list a sentence followed by the cause.
  EXPECT_TRUE(error_of(data).starts_with("Trade non raggiungibile: ")) << error_of(data);
}

TEST(TradeSearch, TwoSearchesAtOnceGoOutAGapApart) {
  // Before moving time, a sleep waits until the requests already let through are answered.
  // Otherwise the other search could move the clock before a request reached the fake, and its
  // stamp would be too late.
  FakeClock clock(/*settle_requests=*/true);
  Pacing pacing(clock, &clock);
  TradeFake fake;
  std::mutex mutex;
  std::vector<std::pair<std::string, FakeClock::time_point>> arrivals;
  auto stamp = [&](const httplib::Request& req) {
    std::lock_guard lock(mutex);
    const std::string query = req.has_param("query") ? "?" + req.get_param_value("query") : "";
    arrivals.emplace_back(req.path + query, clock.now());
  };
  fake.search = [&](const auto& req, auto& res) {
    stamp(req);
    // The league, the last part of the path, is returned as the search id. The fetch then carries
    // it as `query`, so an arrival can be traced to the search it belongs to.
    answer_json(res, {{"id", req.path.substr(req.path.rfind('/') + 1)}, {"result", json::array({"x"})}});
  };
  fake.fetch = [&](const auto& req, auto& res) {
    stamp(req);
    answer_json(res, {{"result", json::array()}});
  };
  fake.start();
  TradeEnv env{fake.base(), "UA", &pacing};
  auto one =
      std::async(std::launch::async, [&] { return wm::price_check::price_check_search(env, "A", kQuery); });
  auto two =
      std::async(std::launch::async, [&] { return wm::price_check::price_check_search(env, "B", kQuery); });
  EXPECT_TRUE(one.get().ok);
  EXPECT_TRUE(two.get().ok);
  ASSERT_EQ(arrivals.size(), 4u);
  // Exactly 3500 ms, not at least: both searches share one pacing, and time moves only by its
  // sleeps, so any extra wait would show up here.
  for (size_t i = 1; i < arrivals.size(); ++i) EXPECT_EQ(arrivals[i].second - arrivals[i - 1].second, 3500ms);
  // Looks arrivals up by path because either search may go first, and the fetches may come in
  // either order.
  auto at = [&](const std::string& path) {
    for (const auto& [p, when] : arrivals)
      if (p == path) return when;
    ADD_FAILURE() << path;
    return FakeClock::time_point{};
  };
  for (const std::string league : {"A", "B"})
    EXPECT_GE(at("/api/trade2/fetch/x?" + league) - at("/api/trade2/search/" + league),
              wm::price_check::kMinimumGap);
}

TEST(TradeData, AnswersTheListUnchangedAndItsErrors) {
  Trade t;
  std::string body = R"({"result":[{"id":"pseudo","label":"Pseudo","entries":[]}]})";
  int status = 200;
  // The handler reads `body` and `status` by reference, so changing them further down changes the
  // next answer without a new handler.
  t.fake.data = [&](const auto&, auto& res) {
    res.status = status;
    res.set_content(body, "application/json");
  };
  // The kind has to match exactly, case included. An unknown one is refused before it can become
  // part of a path, as the empty record of requests shows.
  for (const char* kind : {"Stats", "stat", "", "stats/../x"})
    EXPECT_EQ(error_of(wm::price_check::price_check_data(t.env, kind)), "Dato del trade sconosciuto.")
        << kind;
  EXPECT_TRUE(t.fake.seen().empty());

  for (const char* kind : {"stats", "items", "leagues"}) {
    const Answer a = wm::price_check::price_check_data(t.env, kind);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, json::parse(body));
    EXPECT_EQ(t.fake.seen().back().path, std::string("/api/trade2/data/") + kind);
    EXPECT_EQ(t.fake.seen().back().accept, "application/json");
  }
  EXPECT_TRUE(t.clock.passes().empty());  // the lists are not paced
  status = 500;
  EXPECT_EQ(error_of(wm::price_check::price_check_data(t.env, "items")), "Trade HTTP 500");
  status = 200;
  body = "<html>";
  EXPECT_TRUE(error_of(wm::price_check::price_check_data(t.env, "items"))
                  .starts_with("Risposta del trade illeggibile: "));
}

TEST(TradeData, GivesUpAfterEightSecondsThoughASearchWouldWaitTwenty) {
  // Only the settings are read from the program's environment. The request below goes to the fake
  // and borrows just the timeout, so this test takes about eight seconds of real time.
  TradeEnv program = wm::price_check::trade_env();
  EXPECT_EQ(program.data_timeout, 8000ms);
  EXPECT_EQ(program.request_timeout, 20000ms);
  EXPECT_EQ(program.user_agent, "Wickmere/1.0.12 (https://cinderwell.it)");

  Trade t;
  std::mutex mutex;
  std::condition_variable release;
  bool done = false;
  t.fake.data = [&](const auto&, auto& res) {
    std::unique_lock lock(mutex);
    // The 30 s are longer than both timeouts, so the client must give up by itself, and they still
    // bound the handler if the test stops early.
    release.wait_for(lock, 30s, [&] { return done; });  // well past the limit, until the test ends
    res.set_content("{}", "application/json");
  };
  t.env.data_timeout = program.data_timeout;
  const Answer a = wm::price_check::price_check_data(t.env, "leagues");
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so the handler cannot check the flag and then miss the notification. It
    // can then return at once instead of sitting out its 30 s.
    done = true;
  }
  release.notify_all();
  EXPECT_TRUE(error_of(a).starts_with("Trade non raggiungibile: ")) << error_of(a);
}

TEST(TradeUrl, EncodesTheLeagueAsOneSegment) {
  // The slash becomes %2F, so a league's name cannot add a segment to the path. È is encoded as
  // its two UTF-8 bytes, C3 and 88. A segment of one or two dots is left out, so it cannot change
  // which folder the path names.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Standard", "https://h/api/trade2/search/Standard"},
      {"Rise/Fall", "https://h/api/trade2/search/Rise%2FFall"},
      {"A b?#%", "https://h/api/trade2/search/A%20b%3F%23%25"},
      {"Ès", "https://h/api/trade2/search/%C3%88s"},
      {".", "https://h/api/trade2/search"},
      {"..", "https://h/api/trade2/search"},
  };
  for (const auto& [league, want] : cases) {
    const Answer a = wm::price_check::trade_url("https://h/", {"api", "trade2", "search", league});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value.get<std::string>(), want);
  }
  EXPECT_TRUE(error_of(wm::price_check::trade_url("nothing", {"a"})).starts_with("URL non valido: "));
}

}  // namespace

namespace {

TEST(TradeSearch, OddShapesOfAnswerGiveEmptyFieldsNotFailures) {
  struct Case {
    const char* search;
    const char* fetch;
    const char* want;
  };
  // A total that is negative, fractional or too large becomes 0. A `result` that is no list, or a
  // list without text ids, means no fetch, hence the empty fetch bodies. Entries of the wrong type
  // keep their row, and an amount given as the text "4" is not converted. A row whose amount is
  // too large keeps its currency, but `min` comes from the next one, 2 divine.
  const std::vector<Case> cases = {
      {R"({"id":"Q","total":-5,"result":"a"})", "", R"({"currency":null,"min":null,"results":[],"total":0})"},
      {R"({"id":"Q","total":2.5,"result":[1,2]})", "",
       R"({"currency":null,"min":null,"results":[],"total":0})"},
      {R"({"id":"Q","total":3,"result":["a"]})", R"({"result":{"a":1}})",
       R"({"currency":null,"min":null,"results":[],"total":3})"},
      // A number too large for a double is a value that is not a number, not a broken answer.
      {R"({"id":"Q","total":1e400,"result":[]})", "",
       R"({"currency":null,"min":null,"results":[],"total":0})"},
      {R"({"id":"Q","total":3,"result":["a","b"]})",
       R"({"result":[{"listing":{"price":{"amount":1e999,"currency":"exalted"}},"item":{"ilvl":-1e999}},)"
       R"({"listing":{"price":{"amount":2,"currency":"divine"}}}]})",
       R"({"currency":"divine","min":2.0,"results":[)"
       R"({"amount":null,"currency":"exalted","ilvl":null,"indexed":"","name":"","typeLine":""},)"
       R"({"amount":2.0,"currency":"divine","ilvl":null,"indexed":"","name":"","typeLine":""}],"total":3})"},
      {R"({"id":"Q","total":3,"result":["a"]})",
       R"({"result":[5,{"listing":3,"item":[]},{"listing":{"price":{"amount":"4","currency":7}}}]})",
       R"({"currency":null,"min":null,"results":[)"
       R"({"amount":null,"currency":"","ilvl":null,"indexed":"","name":"","typeLine":""},)"
       R"({"amount":null,"currency":"","ilvl":null,"indexed":"","name":"","typeLine":""},)"
       R"({"amount":null,"currency":"","ilvl":null,"indexed":"","name":"","typeLine":""}],"total":3})"},
  };
  for (const auto& c : cases) {
    Trade t;
    t.fake.search = [&](const auto&, auto& res) { res.set_content(c.search, "application/json"); };
    t.fake.fetch = [&](const auto&, auto& res) { res.set_content(c.fetch, "application/json"); };
    Answer a = t.search();
    ASSERT_TRUE(a.ok) << a.error;
    // The link holds the address of this run's fake, so it is taken out before the comparison with
    // a fixed text.
    a.value.erase("searchUrl");
    EXPECT_EQ(a.value.dump(), c.want) << c.search;
  }
}

// The brackets are balanced, so the text is valid JSON and its depth is the only reason to refuse
// it.
std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Outside JSON nested past the reader's limit never becomes a value (copying or writing it out
// would overflow the stack): each command answers its own error with the reader's text.
TEST(TradeSearch, DeepJsonIsRefusedWithEachCommandsOwnError) {
  const std::string too_deep = "nested deeper than 256 levels";
  {
    Trade t;
    EXPECT_EQ(error_of(t.search("Standard", nested(100'000))), "Query JSON non valida: " + too_deep);
    // The user's query is parsed before anything is sent, so the fake sees no request.
    EXPECT_TRUE(t.fake.seen().empty());
  }
  {
    Trade t;
    t.fake.search = [&](const auto&, auto& res) { res.set_content(nested(50'000), "application/json"); };
    EXPECT_EQ(error_of(t.search()), "Risposta search non valida: " + too_deep);
  }
  {
    Trade t;
    t.fake.search = [&](const auto&, auto& res) {
      res.set_content(R"({"id":"Q","total":1,"result":["a"]})", "application/json");
    };
    t.fake.fetch = [&](const auto&, auto& res) {
      // The deep part sits inside one item's data, below an otherwise normal answer, so the limit
      // has to hold for the whole text and not just for its outermost value.
      res.set_content(R"({"result":[{"item":)" + nested(50'000) + "}]}", "application/json");
    };
    EXPECT_EQ(error_of(t.search()), "Risposta fetch non valida: " + too_deep);
  }
  {
    Trade t;
    t.fake.data = [&](const auto&, auto& res) { res.set_content(nested(50'000), "application/json"); };
    EXPECT_EQ(error_of(wm::price_check::price_check_data(t.env, "stats")),
              "Risposta del trade illeggibile: " + too_deep);
  }
}

TEST(TradeData, AListWithANumberTooLargeForADoubleKeepsTheRest) {
  Trade t;
  t.fake.data = [&](const auto&, auto& res) {
    res.set_content(R"({"result":[{"id":"a","value":1e999},{"id":"b","value":3}]})", "application/json");
  };
  const Answer a = wm::price_check::price_check_data(t.env, "stats");
  ASSERT_TRUE(a.ok) << a.error;
  // Just the number that does not fit turns into null; its entry keeps its id, and the whole
  // number 3 stays a whole number.
  EXPECT_EQ(a.value.dump(), R"({"result":[{"id":"a","value":null},{"id":"b","value":3}]})");
}

}  // namespace
