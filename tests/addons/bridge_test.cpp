// The network bridge and the image cache against a loopback HTTPS fake.
#include "addons/bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "addon_fixture.h"
#include "addons/cache.h"
#include "https_fake.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wm::json;
using wm::addons::addon_cache_key;
using wm::testing::read_file;
using wm::testing::write_file;

TEST(CacheKey, KeyAndBase64) {
  // Cache files are named by this key, so the fixed value guards them: with another hash, copies
  // already on disk would no longer be found.
  EXPECT_EQ(addon_cache_key("abc"), "ef09e0f4895a251d");
  EXPECT_EQ(addon_cache_key("abc"), addon_cache_key(std::string("abc")));
  // The address is not normalised, so a trailing slash makes a different key.
  EXPECT_NE(addon_cache_key("https://a/"), addon_cache_key("https://a"));
  EXPECT_EQ(addon_cache_key("").size(), 16u);
  // The last row covers the slash of the alphabet and a zero byte: FF FE FD gives "//79", and the
  // single 00 left over gives "AA==".
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""},
               {"a", "YQ=="},
               {"ab", "YWI="},
               {"abc", "YWJj"},
               {std::string("\xff\xfe\xfd\x00", 4), "//79AA=="}};
  for (const auto& c : cases) EXPECT_EQ(wm::addons::base64_encode(c.in), c.out);
}

// Without a charset, or with an unknown one such as "klingon", the bytes are read as UTF-8 and
// invalid ones become U+FFFD. The label may be quoted and is matched in any case.
TEST(Charset, DecodingByContentType) {
  struct Case {
    std::string bytes, type, text;
  } cases[] = {
      {"caf\xC3\xA9", "", "café"},
      {"caf\xE9", "text/plain", "caf\xEF\xBF\xBD"},
      {"caf\xE9", "text/plain; charset=ISO-8859-1", "café"},
      {"caf\xE9", "text/plain;charset=\"latin1\"", "café"},
      {"\x80", "text/plain; charset=windows-1252", "€"},
      {"caf\xC3\xA9", "text/plain; charset=utf-8", "café"},
      {"caf\xC3\xA9", "text/plain; charset=klingon", "café"},
  };
  for (const auto& c : cases) EXPECT_EQ(wm::addons::decode_text(c.bytes, c.type), c.text) << c.type;
}

// Adds a loopback HTTPS server to the add-on profile. Tests tell a cached answer from a fetched
// one by hits, which the handlers raise on the server's threads, hence the atomics. The image
// route reads image_type and image_bytes when it answers, so a test sets them before its request.
// GoogleTest builds a new fixture for each test, so changed limits in net do not leak.
class Bridge : public wm::testing::AddonTest {
 protected:
  void SetUp() override {
    auto& s = fake.server;
    s.Get("/latin1", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("caf\xE9", "text/plain; charset=iso-8859-1");
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 301;
      // Names under .invalid never resolve, so following the redirect would end in an error
      // instead of the 301 the tests expect.
      res.set_header("Location", "https://example.invalid/");
      res.set_content("moved", "text/plain");
    });
    s.Get("/headers", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Retry-After", "5");
      res.set_header("X-Rate-Limit-Ip", "1:2");
      res.set_header("X-Rate-Limit-Ip", "3:4");
      res.set_header("X-Rate-Limit-Odd", "caf\xC3\xA9");
      res.set_header("Server-Timing", "x");
      res.set_content("{}", "application/json");
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      json o = {{"method", req.method}, {"body", req.body.size()}};
      // A header that did not arrive is reported as null, which keeps it apart from one sent
      // empty.
      for (const char* h : {"Content-Type", "Accept", "X-Powered-By", "Expect", "User-Agent"})
        o[h] = req.has_header(h) ? json(req.get_header_value(h)) : json(nullptr);
      res.set_content(o.dump(), "application/json");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    // Chunked answers declare no length, so the client learns the size only by counting what
    // arrives. Parts are at most 64 KiB; 4 MiB takes 64 of them.
    s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const size_t n = std::stoul(req.matches[1]);
      res.set_chunked_content_provider("text/plain", [n](size_t offset, httplib::DataSink& sink) {
        // Ends the chunked body properly; the comma then returns true, as this is not a failure.
        if (offset >= n) return sink.done(), true;
        const std::string part(std::min<size_t>(65536, n - offset), 'y');
        return sink.write(part.data(), part.size());
      });
    });
    s.Get("/declared", [](const httplib::Request&, httplib::Response& res) {
      // Declares 4 MiB + 1 and never sends more than 10 bytes of it.
      res.set_content_provider(4 * 1024 * 1024 + 1, "text/plain",
                               [](size_t, size_t, httplib::DataSink& sink) {
                                 sink.write("0123456789", 10);
                                 // Returning false makes the server give up the answer, so the
                                 // client sees a body that breaks off.
                                 return false;
                               });
    });
    s.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      res.status = std::stoi(req.matches[1]);
      res.set_content("status body", "text/plain");
    });
    s.Get("/counted", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      // The number in the body tells which request produced a copy.
      res.set_content("fresh " + std::to_string(hits.load()), "text/plain");
    });
    s.Get(R"(/image/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      const std::string kind = req.matches[1];
      // Sends a blank Content-Type for the "missing type" row. The commas put both calls into one
      // return, and void() matches the lambda's return type.
      if (kind == "none") return res.set_content("x", ""), res.set_header("Content-Type", ""), void();
      res.set_content(image_bytes, image_type);
    });
    // Sends one byte every 50 ms without an end. The connection is never idle for long, so only a
    // limit on the total time can stop the fetch.
    s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        if (stopping) return false;
        std::this_thread::sleep_for(50ms);
        return sink.write("t", 1);
      });
    });
    // The routes are registered before the server starts, and net is taken from the running fake.
    fake.start();
    net = fake.net();
  }
  std::string url(const std::string& path) const { return fake.url(path); }
  // The caches judge age by the file's modification time, so tests move that instead of waiting. A
  // negative value puts the time in the future.
  void age(const fs::path& file, std::chrono::seconds by) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - by);
  }
  wm::testing::HttpsFake fake;
  wm::addons::AddonNet net;
  std::atomic<int> hits{0};
  std::atomic<bool> stopping{false};
  std::string image_bytes = "PNGDATA";
  // Capitals and a parameter are there on purpose: the type has to be reduced to image/png before
  // it is accepted and used in the data URL.
  std::string image_type = "image/PNG; charset=binary";
};

TEST_F(Bridge, FetchText) {
  EXPECT_EQ(wm::addons::addons_fetch_text(net, url("/latin1")).value,
            json::parse(R"({"status":200,"body":"café"})"));
  auto moved = wm::addons::addons_fetch_text(net, url("/moved"));
  // Redirects are not followed, and error statuses are answers with a body, not errors.
  EXPECT_EQ(moved.value["status"], 301);
  EXPECT_EQ(moved.value["body"], "moved");
  EXPECT_EQ(wm::addons::addons_fetch_text(net, url("/status/500")).value["status"], 500);
  // The prefix is matched exactly, so capital letters and a missing slash are refused as well.
  for (const char* bad : {"http://127.0.0.1/", "HTTPS://x/", "https:/", "ftp://x"})
    EXPECT_EQ(wm::addons::addons_fetch_text(net, bad).error, "Only https:// URLs are allowed");
  // The limit is inclusive: 1000 bytes pass and 1001 are refused.
  net.text_max = 1000;
  EXPECT_EQ(wm::addons::addons_fetch_text(net, url("/size/1001")).error, "Response too large");
  EXPECT_TRUE(wm::addons::addons_fetch_text(net, url("/size/1000")).ok);
  EXPECT_TRUE(
      wm::addons::addons_fetch_text(net, "https://127.0.0.1:1/").error.starts_with("Network error: "));
}

TEST_F(Bridge, ATrickleEndsAtTheTimeLimit) {
  net.bridge_timeout = 1000ms;
  auto a = wm::addons::addons_fetch_text(net, url("/trickle"));
  // Lets the handler leave its endless body now that the client has gone.
  stopping = true;
  EXPECT_TRUE(a.error.starts_with("Timeout")) << a.error;  // the answer had begun
}

// Each row is refused with its own message. The method is put in capitals before it is checked, so
// "delete" is reported as DELETE, while header names keep the caller's spelling. The body limit is
// 65536 bytes; the last row is one over.
TEST_F(Bridge, RequestRules) {
  struct Case {
    const char* name;
    std::optional<std::string> method;
    std::optional<std::map<std::string, std::string>> headers;
    std::optional<std::string> body;
    std::string error;
  } cases[] = {
      {"delete", "delete", std::nullopt, std::nullopt, "Method not allowed: DELETE"},
      {"authorization", "GET", std::map<std::string, std::string>{{"Authorization", "x"}}, std::nullopt,
       "Request header not allowed: Authorization"},
      {"CR in a value", "GET", std::map<std::string, std::string>{{"Accept", "a\rb"}}, std::nullopt,
       "Invalid value for header: Accept"},
      {"DEL in a value", "GET", std::map<std::string, std::string>{{"Accept", "a\x7f"}}, std::nullopt,
       "Invalid value for header: Accept"},
      {"body one over", "POST", std::nullopt, std::string(65537, 'b'), "Request body too large"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wm::addons::addons_request(net, url("/echo"), c.method, c.headers, c.body).error, c.error)
        << c.name;

  // Everything here sits just inside the rules: a lower-case method, a blank before the header
  // name, a tab and non-ASCII bytes in the value, and a body of exactly 65536 bytes.
  auto sent = wm::addons::addons_request(
      net, url("/echo"), "post",
      std::map<std::string, std::string>{{" Content-Type", "text/x; a=\xC3\xA9\t"}}, std::string(65536, 'b'));
  ASSERT_TRUE(sent.ok) << sent.error;
  auto echoed = json::parse(sent.value["body"].get<std::string>());
  EXPECT_EQ(echoed["method"], "POST");
  EXPECT_EQ(echoed["body"], 65536);
  EXPECT_EQ(echoed["Content-Type"], "text/x; a=\xC3\xA9");  // the server trims the tab
  // The caller did not set this header; the bridge adds it by itself.
  EXPECT_EQ(echoed["X-Powered-By"], "Wickmere");
  // libcurl can add "Expect: 100-continue" to larger POST bodies of its own accord; none may
  // arrive.
  EXPECT_EQ(echoed["Expect"], nullptr);
  // An empty POST sends no body and no form type of libcurl's own.
  echoed = json::parse(wm::addons::addons_request(net, url("/echo"), "POST", std::nullopt, "")
                           .value["body"]
                           .get<std::string>());
  EXPECT_EQ(echoed["body"], 0);
  EXPECT_EQ(echoed["Content-Type"], nullptr);
  EXPECT_EQ(
      json::parse(wm::addons::addons_request(net, url("/echo"), std::nullopt, std::nullopt, std::nullopt)
                      .value["body"]
                      .get<std::string>())["method"],
      "GET");

  // Header names come back in lower case, and of a repeated header the last value wins: "3:4", not
  // "1:2". Server-Timing and the value with non-ASCII bytes are left out. Both sides are parsed as
  // nlohmann::json, which sorts its keys, so the order of the headers does not matter.
  auto h = wm::addons::addons_request(net, url("/headers"), std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(nlohmann::json::parse(h.value["headers"].dump()),
            nlohmann::json::parse(
                R"({"retry-after":"5","x-rate-limit-ip":"3:4","content-type":"application/json"})"));
  EXPECT_EQ(wm::addons::addons_request(net, url("/moved"), std::nullopt, std::nullopt, std::nullopt)
                .value["status"],
            301);
}

TEST_F(Bridge, RequestAnswerLimits) {
  const std::string limit = std::to_string(4 * 1024 * 1024);
  const std::string over = std::to_string(4 * 1024 * 1024 + 1);
  // The three empty braces stand for no method, no headers and no body, which makes a plain GET.
  auto get = [&](const std::string& path) { return wm::addons::addons_request(net, url(path), {}, {}, {}); };
  EXPECT_EQ(get("/size/" + limit).value["body"].get<std::string>().size(), 4u * 1024 * 1024);
  EXPECT_EQ(get("/size/" + over).error, "Response too large");
  // No length was declared here, so the limit has to be applied while the body is being read.
  EXPECT_EQ(get("/chunked/" + over).error, "Response too large");
  EXPECT_TRUE(get("/chunked/" + limit).ok);
  // The declared length alone refuses this one; the other fetches read what really comes.
  EXPECT_EQ(get("/declared").error, "Response too large");
  // An answer whose body breaks off is the error alone, without "Network error: ".
  const std::string broken = wm::addons::addons_fetch_text(net, url("/declared")).error;
  EXPECT_FALSE(broken.empty());
  EXPECT_FALSE(broken.starts_with("Network error: ")) << broken;
}

TEST_F(Bridge, CachedFetchAges) {
  const std::string u = url("/counted");
  // Text copies live in their own subfolder, apart from the images directly under cache.
  const fs::path file = addons() / "cache" / "text" / (addon_cache_key(u) + ".txt");
  auto fetch = [&](std::optional<uint64_t> max_age) {
    // The maximum age is in seconds. Without one a copy lasts a day; given values are held between
    // 60 seconds and 30 days.
    return wm::addons::addons_fetch_cached(*app, net, u, max_age);
  };
  EXPECT_EQ(fetch(std::nullopt).value["body"], "fresh 1");
  EXPECT_EQ(read_file(file), "fresh 1");
  struct Case {
    const char* name;
    std::chrono::seconds age;
    std::optional<uint64_t> max_age;
    bool from_cache;
  } cases[] = {
      {"59 s under the 60 s floor", 59s, 0, true},           {"at the floor", 60s, 0, false},
      {"under a day", 86399s, std::nullopt, true},           {"at a day", 86400s, std::nullopt, false},
      {"clamped to 30 days", 2592000s - 1s, 10000000, true}, {"30 days", 2592000s, 10000000, false},
      {"in the future", -3600s, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Written again for each row, since a row that goes to the network replaces the file with a
    // "fresh" body.
    write_file(file, "cached");
    age(file, c.age);
    const int before = hits.load();
    auto a = fetch(c.max_age);
    EXPECT_EQ(hits.load() == before, c.from_cache) << c.name;
    EXPECT_EQ(a.value["body"] == "cached", c.from_cache) << c.name;
  }
  // 404 is answered, not kept; the earlier copy stays.
  const std::string missing = url("/status/404");
  const fs::path missing_file = addons() / "cache" / "text" / (addon_cache_key(missing) + ".txt");
  write_file(missing_file, "old copy");
  // Ten days old, so the request really goes out instead of being served from the copy.
  age(missing_file, 10 * 86400s);
  auto a = wm::addons::addons_fetch_cached(*app, net, missing, std::nullopt);
  EXPECT_EQ(a.value["status"], 404);
  EXPECT_EQ(read_file(missing_file), "old copy");
  // Offline: the stale copy, or the network error when there is none.
  write_file(file, "days old");
  age(file, 5 * 86400s);
  net.ca_file = "/nonexistent/ca.pem";  // every TLS handshake now fails: no answer
  // Five days is past the limit of a day, yet with no answer from the network the old copy is
  // returned, with status 200.
  EXPECT_EQ(fetch(std::nullopt).value, json::parse(R"({"status":200,"body":"days old"})"));
  // This address was never fetched, so there is no copy to fall back on and the error comes
  // through.
  EXPECT_TRUE(wm::addons::addons_fetch_cached(*app, net, url("/never"), std::nullopt)
                  .error.starts_with("Network error: "));
}

// One thread keeps replacing a 3,000,000 byte copy while this one keeps reading it. A file written
// in place could be seen at a shorter length; each non-empty read must give the full size.
TEST_F(Bridge, CacheReadersNeverSeeAPartialFile) {
  const std::string u = url("/size/3000000");
  const fs::path file = addons() / "cache" / "text" / (addon_cache_key(u) + ".txt");
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20; ++i) {
      // Without the removal the later rounds would be served from the cache and write nothing.
      fs::remove(file);
      EXPECT_TRUE(wm::addons::addons_fetch_cached(*app, net, u, std::nullopt).ok);
    }
    done = true;
  });
  while (!done) {
    std::error_code ec;
    if (!fs::exists(file, ec)) continue;
    const std::string seen = read_file(file);
    // The writer may remove the file between the exists check and the read, so an empty result is
    // passed over.
    if (!seen.empty()) {
      EXPECT_EQ(seen.size(), 3000000u);
    }
  }
  writer.join();
}

TEST_F(Bridge, Images) {
  const std::string u = url("/image/a");
  const fs::path cache = addons() / "cache";
  auto image = [&](const std::string& address) { return wm::addons::addons_fetch_image(*app, net, address); };
  EXPECT_EQ(image(u).value, "data:image/png;base64,UE5HREFUQQ==");
  EXPECT_EQ(read_file(cache / (addon_cache_key(u) + ".png")), "PNGDATA");
  EXPECT_EQ(hits.load(), 1);
  EXPECT_EQ(image(u).value, "data:image/png;base64,UE5HREFUQQ==");
  // The count stays at 1: the second answer came from the file.
  EXPECT_EQ(hits.load(), 1);

  // An empty answer text means the answer is not compared, which spares the 2 MiB row a huge
  // literal. Only the spelling image/jpeg is accepted, not image/jpg, though its file gets the
  // extension jpg. An image without bytes is valid, and the size limit is inclusive.
  struct Case {
    const char* name;
    std::string path, type, bytes, answer;
    bool ok;
  } cases[] = {
      {"jpg", "/image/j", "image/jpg", "x", "Not an image (image/jpg)", false},
      {"octet", "/image/o", "application/octet-stream", "x", "Not an image (application/octet-stream)",
       false},
      {"missing type", "/image/none", "", "", "Not an image ()", false},
      {"jpeg", "/image/jp", "image/jpeg", "abc", "data:image/jpeg;base64,YWJj", true},
      {"empty gif", "/image/g", "image/gif", "", "data:image/gif;base64,", true},
      {"404", "/status/404", "", "", "HTTP 404 Not Found", false},
      {"304", "/status/304", "", "", "HTTP 304 Not Modified", false},
      {"redirect", "/moved", "", "", "HTTP 301 Moved Permanently", false},
      {"2 MiB", "/image/big", "image/webp", std::string(2 * 1024 * 1024, 'w'), "", true},
      {"2 MiB + 1", "/image/bigger", "image/webp", std::string(2 * 1024 * 1024 + 1, 'w'), "Image too large",
       false},
  };
  for (const auto& c : cases) {
    image_type = c.type;
    image_bytes = c.bytes;
    auto a = image(url(c.path));
    EXPECT_EQ(a.ok, c.ok) << c.name;
    if (!c.answer.empty()) {
      EXPECT_EQ(a.ok ? a.value.get<std::string>() : a.error, c.answer) << c.name;
    }
    // Whatever was refused must leave no file behind, under any of the five extensions, or a later
    // lookup could serve it.
    if (!c.ok) {
      for (const char* ext : {"png", "webp", "jpg", "gif", "svg"})
        EXPECT_FALSE(fs::exists(cache / (addon_cache_key(url(c.path)) + "." + ext))) << c.name;
    }
  }
  EXPECT_TRUE(fs::exists(cache / (addon_cache_key(url("/image/jp")) + ".jpg")));

  // Lookup order and ages.
  const std::string k = url("/image/aged");
  const fs::path png = cache / (addon_cache_key(k) + ".png"), webp = cache / (addon_cache_key(k) + ".webp");
  write_file(png, "P");
  write_file(webp, "W");
  // Both files are young enough, and png is looked up before webp.
  EXPECT_EQ(image(k).value, "data:image/png;base64,UA==");
  age(png, 7 * 86400s - 3600s);
  EXPECT_EQ(image(k).value, "data:image/png;base64,UA==");
  // At exactly seven days the png is too old: it is deleted and the lookup moves on to the webp,
  // whereas an hour less was still served.
  age(png, 7 * 86400s);
  EXPECT_EQ(image(k).value, "data:image/webp;base64,Vw==");
  EXPECT_FALSE(fs::exists(png));
  // An image dated in the future is still used, unlike a text copy, which counts as stale.
  age(webp, -86400s);
  EXPECT_EQ(image(k).value, "data:image/webp;base64,Vw==");
}

// Age alone decides, not the name or extension: seven days is removed, one second less is kept,
// and a time in the future is kept too. The text subfolder is not entered, so even a copy 100 days
// old stays.
TEST_F(Bridge, SweepJudgesFilesDirectlyInTheCacheOnly) {
  const fs::path cache = addons() / "cache";
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool kept;
  } cases[] = {{"old.png", 7 * 86400s, false},
               {"any-name", 8 * 86400s, false},
               {"young.gif", 7 * 86400s - 1s, true},
               {"future.svg", -86400s, true}};
  for (const auto& c : cases) {
    write_file(cache / c.name, "x");
    age(cache / c.name, c.age);
  }
  write_file(cache / "text" / "old.txt", "t");
  age(cache / "text" / "old.txt", 100 * 86400s);
  wm::addons::sweep_image_cache(cache);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(cache / c.name), c.kept) << c.name;
  EXPECT_TRUE(fs::exists(cache / "text" / "old.txt"));
  // A folder that does not exist must be accepted quietly; an exception here would fail the test.
  wm::addons::sweep_image_cache(env.root() / "no-such-folder");
}

}  // namespace
