// The cloud voice against a loopback HTTPS server with a test certificate authority.
#include "speech/cloud_voice.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "net/user_agent.h"
#include "shell/mock_runtime.h"
#include "speech/speech_commands.h"

namespace wm::speech {
namespace {

using namespace std::chrono_literals;

// Filled in before routing, so a request is kept even when no handler matches it.
struct Seen {
  std::string method, target;
  httplib::Headers headers;
};

// Each test gets its own server, which is already running when the test body starts. A handler
// therefore has to be registered before the call that needs it, as an unmatched request is
// answered with 404.
class CloudVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Recorded before any handler runs, so every request that arrives is seen.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex_);
      seen_.push_back({request.method, request.target, request.headers});
      // Unhandled passes the request on to the handlers a test registered; Handled would end it
      // here.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // The system picks a free port, so tests running side by side don't collide.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Bounded: listen_after_bind runs at once on a bound socket.
    for (int i = 0; i < 1000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void TearDown() override {
    {
      // The order matters: a handler parked in hold() has to be released before the server is
      // stopped, or the server thread would wait for that handler and the join would not return.
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
    server_.stop();
    thread_.join();
  }

  // The address is the one the server is bound to, and ca_file names the test authority that the
  // client checks the server's certificate against. Tests alter the returned copy to get a short
  // limit or another address.
  CloudVoiceEnv env() const {
    CloudVoiceEnv e;
    e.base_url = "https://127.0.0.1:" + std::to_string(port_);
    e.user_agent = net::product_user_agent();
    e.ca_file = std::string(WICKMERE_TEST_DATA) + "/updater/ca.pem";
    return e;
  }
  // Hands out a copy made under the lock, because the server's threads may be adding to the list.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Holds a handler until the test ends.
  void hold() {
    // Waiting gives up the mutex, so seen() and the recording of further requests go on while a
    // handler is parked. The condition also covers a release that came before the wait.
    std::unique_lock lock(mutex_);
    release_.wait(lock, [this] { return released_; });
  }

  httplib::SSLServer server_{(std::string(WICKMERE_TEST_DATA) + "/updater/server.pem").c_str(),
                             (std::string(WICKMERE_TEST_DATA) + "/updater/server.key").c_str()};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable release_;
  // Guarded by mutex_ and never set back; the next test has a fresh fixture.
  bool released_ = false;
  std::vector<Seen> seen_;
};

// The length is spelled out because the fifth byte is zero: without it the view would end after 4
// of the 9 bytes. The bytes above 0x7f show whether audio is handled as raw bytes or as text.
constexpr std::string_view kAudio("ID3\x04\x00\xff\xfb\x90\x00", 9);

TEST_F(CloudVoiceTest, PostsTheModelThenTheTextWithTheKeyVerbatim) {
  std::string body;  // read by the handler: the body comes after the routing
  // The handler runs on a server thread, so body is written and later read under the mutex.
  server_.Post(R"(/v1/text-to-speech/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    body = req.body;
    res.set_content(std::string(kAudio), "audio/mpeg");
  });
  // Long enough that libcurl would otherwise ask for a 100 Continue first.
  const std::string text = "Hello, exile. " + std::string(2 << 20, 'a');
  const auto audio = speak_elevenlabs(env(), text, "sk_1a2B?=;,x", "21m00Tcm4TlvDq8ikWAM");
  ASSERT_TRUE(audio.ok()) << audio.error;
  EXPECT_EQ(*audio.value, kAudio);
  // Taken before the block that locks mutex_ below: seen() locks the same mutex, which is not
  // recursive.
  const auto calls = seen();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].target, "/v1/text-to-speech/21m00Tcm4TlvDq8ikWAM");
  {
    std::lock_guard lock(mutex_);
    // Compared as text, so the order of the fields and the absence of spaces count, not just the
    // values.
    EXPECT_EQ(body, R"({"model_id":"eleven_flash_v2_5","text":")" + text + R"("})");
  }
  const auto header = [&](const char* name) {
    const auto it = calls[0].headers.find(name);
    return it == calls[0].headers.end() ? std::string("<none>") : it->second;
  };
  EXPECT_EQ(header("xi-api-key"), "sk_1a2B?=;,x");
  EXPECT_EQ(header("Content-Type"), "application/json");
  EXPECT_EQ(header("User-Agent"), net::product_user_agent());
  // The text has 14 + 2,097,152 bytes, for which libcurl adds "Expect: 100-continue" by default;
  // its absence shows that the client turns that off.
  EXPECT_EQ(header("Expect"), "<none>");
}

TEST_F(CloudVoiceTest, TheCommandAnswersTheAudioAsAnArrayOfNumbers) {
  server_.Post(R"(/v1/text-to-speech/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kAudio), "audio/mpeg");
  });
  SpeechServices services;
  services.cloud = [this] { return env(); };
  CommandTable table;
  register_speech_commands(table, services);
  shell::mock::MockApp app;
  // The handler refers to table, so table is declared before app and is destroyed after it.
  app.set_command_handler([&](shell::App& a, shell::Call c) { return wm::dispatch(table, a, std::move(c)); });
  const auto answer = app.call("tts_speak_elevenlabs", {{"text", "Hi"}, {"apiKey", "k"}, {"voiceId", "v"}});
  ASSERT_TRUE(answer.ok) << answer.error;
  // The bytes have to come out unsigned: 0xff is 255, not -1, and the zero bytes in the middle and
  // at the end are kept.
  EXPECT_EQ(answer.to_reply_text(), R"({"ok":[73,68,51,4,0,255,251,144,0]})");
  // Blank text is answered with an empty array, so the page gets the same type as for real audio.
  EXPECT_EQ(
      app.call("tts_speak_elevenlabs", {{"text", " "}, {"apiKey", "k"}, {"voiceId", "v"}}).parsed_value(),
      json::array());
  // Work left in the pools could still reach the local table and services, so it has to finish
  // before they go.
  app.wait_pools_idle();
}

TEST_F(CloudVoiceTest, ABlankTextAnswersNoAudioAndSendsNothing) {
  // Tabs and line ends count as blank along with spaces, and the result is a success with empty
  // audio rather than an error.
  const auto audio = speak_elevenlabs(env(), " \t\r\n ", "key", "voice");
  ASSERT_TRUE(audio.ok());
  EXPECT_EQ(*audio.value, "");
  EXPECT_TRUE(seen().empty());
}

// The loopback server parses away an empty header, so this one reads the request as it came.
TEST(CloudVoiceRaw, AnEmptyKeyGoesAsAnEmptyHeaderAndAnErrorStatusCarriesTheBody) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port lets the system choose one; getsockname below reads back which. Listening
  // starts before the thread does, so a connection made before accept just waits in the queue.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::string request;
  std::thread server([&] {
    const int c = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    // A read may end anywhere, even inside the blank line that closes the headers, so the search
    // covers all that has been gathered. An end of stream or an error leaves the loop.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    const std::string body = R"({"detail":{"status":"invalid_api_key"}})";
    const std::string answer = "HTTP/1.1 401 Unauthorized\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
    (void)!::write(c, answer.data(), answer.size());
    ::close(c);
  });
  CloudVoiceEnv env;
  env.base_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const auto audio = speak_elevenlabs(env, "Hello", "", "voice");
  // The server thread writes request, so the join has to come before the checks that read it.
  server.join();
  ::close(listener);
  // The error text carries the status, its reason phrase and the body unchanged.
  EXPECT_EQ(audio.error,
            R"(ElevenLabs returned HTTP 401 Unauthorized: {"detail":{"status":"invalid_api_key"}})");
  // libcurl drops a header given as "name:" with no value, so an empty one needs its special
  // "name;" form. The line ends on both sides pin the match to a whole header line.
  EXPECT_NE(request.find("\r\nxi-api-key:\r\n"), std::string::npos) << request;
}

TEST_F(CloudVoiceTest, ARedirectIsNotFollowed) {
  server_.Get("/v1/voices",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/elsewhere"); });
  // This route exists so that a followed redirect would succeed and be noticed, both as a second
  // request and as a different result.
  server_.Get("/elsewhere",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "text/plain"); });
  const auto voices = list_elevenlabs_voices(env(), "secret-key");
  // Nothing follows the colon because the redirect's body is empty.
  EXPECT_EQ(voices.error, "ElevenLabs returned HTTP 302 Found: ");
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].target, "/v1/voices");
}

TEST_F(CloudVoiceTest, AKeyWithAControlByteIsRefusedUnsentAndUnquoted) {
  // A line end in a key would start a header of its own. The key with a zero byte gets its length
  // spelled out, or it would end after "a"; 0x7f counts as a control byte too.
  for (const std::string& key : {std::string("abc\r\nX-Other: 1"), std::string("a\tb"), std::string("a\x7f"),
                                 std::string("a\0b", 3), std::string("\x1b[0m")}) {
    // Equality with the fixed text also proves that the key is not quoted in the error.
    EXPECT_EQ(speak_elevenlabs(env(), "Hello", key, "voice").error, kInvalidKeyHeader);
    EXPECT_EQ(list_elevenlabs_voices(env(), key).error, kInvalidKeyHeader);
  }
  EXPECT_TRUE(seen().empty());
}

TEST_F(CloudVoiceTest, AVoiceIdIsOnePathSegment) {
  // Accepts every path, so that a wrongly encoded id still gets an answer and shows up in the
  // comparison of targets.
  server_.Post(R"(/.*)",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("a", "audio/mpeg"); });
  struct Row {
    const char* id;
    const char* target;
  };
  // The target is compared as sent, before decoding. A slash becomes %2F, so "../voices/x" can't
  // leave its segment, and the two UTF-8 bytes of "é" become %C3%A9.
  for (const Row row : {Row{"a b", "/v1/text-to-speech/a%20b"}, Row{"a/b", "/v1/text-to-speech/a%2Fb"},
                        Row{"x?y", "/v1/text-to-speech/x%3Fy"}, Row{"x#y", "/v1/text-to-speech/x%23y"},
                        Row{"../voices/x", "/v1/text-to-speech/..%2Fvoices%2Fx"},
                        Row{"caf\xc3\xa9", "/v1/text-to-speech/caf%C3%A9"}}) {
    ASSERT_TRUE(speak_elevenlabs(env(), "Hi", "k", row.id).ok()) << row.id;
    EXPECT_EQ(seen().back().target, row.target);
  }
  const size_t sent = seen().size();
  // Percent-encoding leaves dots as they are, so "." and ".." would still act as path steps, and
  // an empty id would leave no segment at all; these are refused before anything is sent.
  for (const char* id : {"", ".", ".."})
    EXPECT_EQ(speak_elevenlabs(env(), "Hi", "k", id).error, kInvalidVoiceId);
  EXPECT_EQ(seen().size(), sent);
}

TEST_F(CloudVoiceTest, ListsTheVoicesOfTheKey) {
  server_.Get("/v1/voices", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("xi-api-key") != "sk_list") {
      res.status = 401;
      return;
    }
    // The entries mix good and bad shapes: v1 has tiers that are not strings, v2 has fields of the
    // wrong type, one entry lacks an id, v3 has a null name, and v4 gives its tiers as a string
    // instead of a list.
    res.set_content(R"({"voices":[
      {"voice_id":"v1","name":"Rachel","category":"premade","is_owner":false,
       "sharing":{"free_users_allowed":true},"available_for_tiers":["free",3,"creator",null],"extra":1},
      {"voice_id":"v2","name":"Mine","category":7,"is_owner":"yes","sharing":{}},
      {"name":"no id"},
      {"voice_id":"v3","name":null},
      {"voice_id":"v4","name":"Tiers","available_for_tiers":"free","sharing":null}]})",
                    "application/json");
  });
  const auto voices = list_elevenlabs_voices(env(), "sk_list");
  ASSERT_TRUE(voices.ok()) << voices.error;
  // Entries without a text id and name are left out; other fields of the wrong type become null,
  // and tiers keep only their strings, so ["free",3,"creator",null] gives ["free","creator"].
  // Comparing the dump checks the order of the keys as well.
  EXPECT_EQ(
      voices.value->dump(),
      R"([{"voiceId":"v1","name":"Rachel","category":"premade","isOwner":false,"freeUsersAllowed":true,)"
      R"("availableForTiers":["free","creator"]},)"
      R"({"voiceId":"v2","name":"Mine","category":null,"isOwner":null,"freeUsersAllowed":null,"availableForTiers":[]},)"
      R"({"voiceId":"v4","name":"Tiers","category":null,"isOwner":null,"freeUsersAllowed":null,"availableForTiers":[]}])");
}

TEST(ParseVoices, AnswersFixedTextsForBodiesWithoutVoices) {
  struct Row {
    const char* body;
    const char* error;
  };
  // Three failures are told apart: a body that doesn't parse, one without a "voices" array, and an
  // array with no usable entry, as with a numeric id or a bare string.
  for (const Row row : {Row{"<html>busy</html>", kVoicesNotJson}, Row{R"({"voices":[] )", kVoicesNotJson},
                        Row{"[]", kNoVoicesList}, Row{R"({"voices":{"v":1}})", kNoVoicesList},
                        Row{R"({"voices":[]})", kNoVoices},
                        Row{R"({"voices":[{"voice_id":1,"name":"x"},"v"]})", kNoVoices}}) {
    EXPECT_EQ(parse_voices(row.body).error, row.error) << row.body;
  }
  // 300 nested arrays are well-formed JSON, so this error shows that the parser limits the depth
  // and reports too deep a body like an unreadable one.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  EXPECT_EQ(parse_voices(deep).error, kVoicesNotJson);
}

TEST_F(CloudVoiceTest, ABodyThatBreaksOffAfterItsStatusGetsItsOwnText) {
  server_.Post(R"(/v1/text-to-speech/.*)", [](const httplib::Request&, httplib::Response& res) {
    // Announces 1000 bytes, so the client has a good status and a known length before the
    // connection drops.
    res.set_content_provider(1000, "audio/mpeg", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("ID3", 3);
      return false;  // drops the connection with 997 bytes owed
    });
  });
  EXPECT_EQ(speak_elevenlabs(env(), "Hello", "k", "voice").error, kBodyBroken);
}

TEST_F(CloudVoiceTest, ASilentServerEndsAtTheLimitAsATransportFailure) {
  // The handler stays parked until TearDown, so only the client's own limit of 300 ms can end the
  // call.
  server_.Get("/v1/voices", [this](const httplib::Request&, httplib::Response&) { hold(); });
  CloudVoiceEnv e = env();
  e.list_timeout = 300ms;
  const auto voices = list_elevenlabs_voices(e, "k");
  EXPECT_TRUE(voices.error.starts_with(kNetworkError)) << voices.error;
  EXPECT_EQ(voices.error.find("k\""), std::string::npos);
}

TEST_F(CloudVoiceTest, NoServerIsATransportFailure) {
  CloudVoiceEnv e = env();
  // Port 1 normally has no listener, so the connection is refused at once.
  e.base_url = "https://127.0.0.1:1";
  const auto audio = speak_elevenlabs(e, "Hello", "k", "voice");
  EXPECT_TRUE(audio.error.starts_with(kNetworkError)) << audio.error;
}

}  // namespace
}  // namespace wm::speech
