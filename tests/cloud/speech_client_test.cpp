// The client's token cache, synthesis and recognition requests, checked on
// what a real loopback server received and answered.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <thread>
#include <vector>

#include "cloud/json_fields.h"
#include "cloud/speech_client.h"
#include "engine/server/service_replies.h"
#include "scripted_server.h"

namespace vl {
namespace {

using vltest::ScriptedServer;
using vltest::TestCredentials;

// The content type keeps its default even when the body is no JSON, so a test that needs another
// type sets it on the returned reply.
ServiceReply JsonBody(const std::string& body, int status = 200) {
  ServiceReply r;
  r.status = status;
  r.body = body;
  return r;
}

// Clients from MakeClient() read the time through a lambda on now_, so a test moves the clock by
// assigning to it, without sleeping. They capture the fixture and must not outlive it.
class SpeechClientTest : public ::testing::Test {
 protected:
  SpeechClient MakeClient() {
    TransportSettings s;
    s.totalTimeoutMs = 3000;
    s.uploadTotalTimeoutMs = 3000;
    return SpeechClient(TestCredentials(), server_.endpoints(), s, [this] { return now_; });
  }
  size_t TokenRequests() { return server_.backend().Requests(ServiceEndpoint::kToken).size(); }

  ScriptedServer server_;
  int64_t now_ = 1700000000;
};

// The reuse window is 2505600 seconds, 29 days of 86400, and its end is exclusive: one second
// before it the token is reused, and exactly at it a new one is fetched.
TEST_F(SpeechClientTest, TokenRequestUrlAndReuseWindow) {
  SpeechClient client = MakeClient();
  const int64_t t = now_;
  EXPECT_EQ(client.ObtainAccessToken(), "scripted-token-1");
  now_ = t + 3600;  // an hour later: same token, no request
  EXPECT_EQ(client.ObtainAccessToken(), "scripted-token-1");
  now_ = t + 2505599;
  EXPECT_EQ(client.ObtainAccessToken(), "scripted-token-1");
  EXPECT_EQ(TokenRequests(), 1u);
  now_ = t + 2505600;
  EXPECT_EQ(client.ObtainAccessToken(), "scripted-token-2");
  EXPECT_EQ(TokenRequests(), 2u);

  const ServiceRequest first = server_.backend().Requests(ServiceEndpoint::kToken)[0];
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.params.at("grant_type"), "client_credentials");
  EXPECT_EQ(first.params.at("client_id"), TestCredentials().apiKey);
  EXPECT_EQ(first.params.at("client_secret"), TestCredentials().secretKey);
}

TEST_F(SpeechClientTest, TokenRepliesThatForceANewRequest) {
  // The token column is what the first call returns. A readable token is handed out even when its
  // lifetime is missing, is text, or is a single day, but it is not kept for a second call. A
  // reply without a usable token gives an empty string.
  struct Case {
    const char* name;
    std::string body;
    std::string token;
  } cases[] = {
      {"no expires_in", R"({"access_token":"a"})", "a"},
      {"one day", R"({"access_token":"b","expires_in":86400})", "b"},
      {"error description", R"({"error":"invalid_client","error_description":"unknown client id"})", ""},
      {"no JSON", "<html>portal</html>", ""},
      {"expires_in as text", R"({"access_token":"c","expires_in":"2592000"})", "c"},
      {"token of the wrong type", R"({"access_token":5,"expires_in":2592000})", ""},
  };
  for (const auto& c : cases) {
    // A new client for each row, so a token cached earlier cannot hide the request this row
    // counts.
    SpeechClient client = MakeClient();
    server_.backend().ClearRequests();
    server_.backend().Push(ServiceEndpoint::kToken, JsonBody(c.body));
    EXPECT_EQ(client.ObtainAccessToken(), c.token) << c.name;
    client.ObtainAccessToken();  // fetches again: the first token is not reusable
    EXPECT_EQ(TokenRequests(), 2u) << c.name;
  }
}

TEST_F(SpeechClientTest, ExpiryTimesAreSixtyFourBit) {
  // Past 2038, and a lifetime that overflows a 32-bit sum.
  now_ = int64_t{1} << 31;
  server_.backend().Push(ServiceEndpoint::kToken,
                         JsonBody(R"({"access_token":"late","expires_in":2147483647})"));
  SpeechClient client = MakeClient();
  EXPECT_EQ(client.ObtainAccessToken(), "late");
  // A year is 31536000 seconds, far within the lifetime of 2147483647. The expiry lies at
  // 2147483648 + 2147483647 = 4294967295, which a signed 32-bit value would hold as -1, making the
  // token look long expired and causing a second request.
  now_ += 365LL * 86400;
  EXPECT_EQ(client.ObtainAccessToken(), "late");
  EXPECT_EQ(TokenRequests(), 1u);
}

TEST_F(SpeechClientTest, TokenTransportFailureCachesNothing) {
  ServiceReply slow = MakeTokenReply("never", 2592000);
  slow.delayMs = 1000;
  server_.backend().Push(ServiceEndpoint::kToken, slow);
  TransportSettings s;
  s.totalTimeoutMs = 200;
  // The limit of 200 ms runs out well before the delayed reply at 1000 ms, so the first token
  // request fails in transport.
  SpeechClient client(TestCredentials(), server_.endpoints(), s, [this] { return now_; });
  EXPECT_EQ(client.ObtainAccessToken(), "");
  // The failure must be neither cached nor final: the same client asks again and now gets the
  // default reply.
  EXPECT_EQ(client.ObtainAccessToken(), "scripted-token-1");
}

TEST_F(SpeechClientTest, SynthesisBodyInKeyOrder) {
  SpeechClient client = MakeClient();
  std::string audio;
  const Json::Value result =
      client.Synthesize("\xE4\xBD\xA0\xE5\xA5\xBD", {{"per", "4"}, {"spd", "7"}, {"vol", "4"}, {"pit", "5"}, {"tok", "x"}}, audio);
  // An empty object is the sign of success: the sound is in audio, and there is neither an err_no
  // nor a curl_error_code to report.
  EXPECT_TRUE(result.isObject() && result.empty());
  EXPECT_EQ(audio, ScriptedBackend::DefaultAudio());
  const auto sent = server_.backend().Requests(ServiceEndpoint::kSynthesis);
  ASSERT_EQ(sent.size(), 1u);
  // The caller passed tok as "x", yet the client's own token is sent. The client also adds ctp,
  // cuid, lan and tex, and the pairs are sorted by key whatever order the caller used.
  EXPECT_EQ(sent[0].body, "ctp=1&cuid=" + TestCredentials().apiKey +
                              "&lan=zh&per=4&pit=5&spd=7&tex=%E4%BD%A0%E5%A5%BD&tok=scripted-token-1&vol=4&");
}

TEST_F(SpeechClientTest, ChineseTextOf200BytesIs600Characters) {
  std::string text;
  while (text.size() < 198) text += "\xE4\xBD\xA0";
  // 66 characters of three bytes make 198, and this one of two bytes makes 200. Each byte becomes
  // a "%" and two hex digits, hence 600.
  text += "\xC3\xA9";  // 200 bytes, none of them unreserved
  SpeechClient client = MakeClient();
  std::string audio;
  client.Synthesize(text, {}, audio);
  const std::string body = server_.backend().Requests(ServiceEndpoint::kSynthesis)[0].body;
  // The value ends at the next "&", which is there even for the last field because each pair is
  // closed by one.
  const size_t from = body.find("tex=") + 4;
  const std::string tex = body.substr(from, body.find('&', from) - from);
  EXPECT_EQ(text.size(), 200u);
  EXPECT_EQ(tex.size(), 600u);
  // The server's decoded value must equal the input, so the encoding loses nothing.
  EXPECT_EQ(server_.backend().Requests(ServiceEndpoint::kSynthesis)[0].params.at("tex"), text);
}

TEST_F(SpeechClientTest, SynthesisReplyKinds) {
  ServiceReply html = JsonBody("<html>login</html>");
  html.contentType = "text/html";
  ServiceReply audioButError = MakeAudioReply(ScriptedBackend::DefaultAudio());
  audioButError.status = 500;
  ServiceReply slow = MakeAudioReply("late");
  slow.delayMs = 1000;
  // Without audio the result has a curl_error_code: 0 when the transfer itself worked and the
  // reply was at fault, 28 for curl's time-out. Audio needs both an audio type and a good status,
  // as the 500 row shows. An err_no sent as text reads as empty here because IntegerMemberText
  // accepts numbers only.
  struct Case {
    const char* name;
    ServiceReply reply;
    bool audio;
    std::string errNo, curlCode;
  } cases[] = {
      {"audio", MakeAudioReply(ScriptedBackend::DefaultAudio()), true, "", ""},
      {"JSON error", MakeSynthesisError(501, "param error"), false, "501", "0"},
      {"500 with JSON", JsonBody(R"({"err_no":503})", 500), false, "503", "0"},
      {"HTML page is no segment", html, false, "", "0"},
      {"audio type with error status", audioButError, false, "", "0"},
      {"err_no as text", JsonBody(R"({"err_no":"502"})"), false, "", "0"},
      {"empty body", JsonBody(""), false, "", "0"},
      {"time-out", slow, false, "", "28"},
  };
  TransportSettings s;
  // 400 ms lies below the 1000 ms delay of the slow row, which must end as a time-out.
  s.totalTimeoutMs = 400;
  SpeechClient client(TestCredentials(), server_.endpoints(), s, [this] { return now_; });
  for (auto& c : cases) {
    server_.backend().Push(ServiceEndpoint::kSynthesis, c.reply);
    std::string audio;
    const Json::Value r = client.Synthesize("x", {}, audio);
    EXPECT_EQ(!audio.empty(), c.audio) << c.name;
    EXPECT_EQ(IntegerMemberText(r, "err_no"), c.errNo) << c.name;
    EXPECT_EQ(IntegerMemberText(r, "curl_error_code"), c.curlCode) << c.name;
  }
}

TEST_F(SpeechClientTest, RecognitionDocument) {
  SpeechClient client = MakeClient();
  std::string pcm(640000, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values every 256 steps, so zero bytes and
  // bytes above 127 all have to survive the Base64 round trip.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(i * 7);
  const Json::Value r = client.Recognize(reinterpret_cast<const unsigned char*>(pcm.data()),
                                         static_cast<int>(pcm.size()), "pcm", 16000,
                                         {{"dev_pid", "1737"}, {"lan", "en"}, {"token", "mine"}});
  EXPECT_EQ(IntegerMemberText(r, "err_no"), "0");
  std::string text;
  EXPECT_TRUE(FirstResultText(r, text));
  EXPECT_EQ(text, "scripted");
  // A recognition that reached the service carries no transport code, whereas a failed synthesis
  // reports it even when it is 0.
  EXPECT_FALSE(r.isMember("curl_error_code"));

  const auto sent = server_.backend().Requests(ServiceEndpoint::kRecognition);
  ASSERT_EQ(sent.size(), 1u);
  Json::Value doc;
  ASSERT_TRUE(ParseJson(sent[0].body, doc));
  // Two of the nine names, dev_pid and lan, come from the caller alone. The token is set by the
  // client, which overrides the caller's "mine".
  const std::vector<std::string> names = doc.getMemberNames();
  EXPECT_EQ(names, (std::vector<std::string>{"channel", "cuid", "dev_pid", "format", "lan", "len",
                                             "rate", "speech", "token"}));
  // len is a JSON number and counts the raw bytes, not the 853336 characters of the encoded
  // speech. The rate and channel travel as strings.
  EXPECT_EQ(doc["len"].asInt(), 640000);
  EXPECT_TRUE(doc["len"].isIntegral());
  EXPECT_EQ(doc["speech"].asString().size(), 853336u);
  EXPECT_EQ(doc["speech"].asString().substr(853334), "==");
  EXPECT_EQ(doc["rate"].asString(), "16000");
  EXPECT_EQ(doc["channel"].asString(), "1");
  EXPECT_EQ(doc["dev_pid"].asString(), "1737");
  EXPECT_EQ(doc["token"].asString(), "scripted-token-1");  // the client's value wins
  EXPECT_EQ(doc["cuid"].asString(), TestCredentials().apiKey);
  EXPECT_EQ(sent[0].speech, pcm);
  EXPECT_EQ(sent[0].headers.at("content-type"), "application/json");
  // The stream writer's layout: one member per line, tab indent, " : ".
  EXPECT_EQ(sent[0].body.substr(0, 17), "{\n\t\"channel\" : \"1");
}

TEST_F(SpeechClientTest, RecognitionReplyKinds) {
  struct Case {
    const char* name;
    std::string body;
    bool hasErrNo;
  } cases[] = {
      {"error", R"({"err_no":3301,"err_msg":"speech quality error."})", true},
      {"500 with JSON", R"({"err_no":3303})", true},
      {"array document", R"([{"err_no":0}])", false},
      {"no JSON", "Bad Gateway", false},
  };
  SpeechClient client = MakeClient();
  const unsigned char one = 1;
  for (const auto& c : cases) {
    server_.backend().Push(ServiceEndpoint::kRecognition, JsonBody(c.body));
    const Json::Value r = client.Recognize(&one, 1, "pcm", 16000, {});
    // The result is an object even when the service sends an array or no JSON, so callers can look
    // up members without checking the type first.
    EXPECT_TRUE(r.isObject()) << c.name;
    EXPECT_EQ(r.isMember("err_no"), c.hasErrNo) << c.name;
    EXPECT_FALSE(r.isMember("curl_error_code")) << c.name;
  }
  const auto sent = server_.backend().Requests(ServiceEndpoint::kRecognition);
  Json::Value doc;
  ASSERT_TRUE(ParseJson(sent.back().body, doc));
  // The single byte 01 splits into the six-bit values 0 and 16, "A" and "Q", and two "=" fill the
  // group.
  EXPECT_EQ(doc["speech"].asString(), "AQ==");
  // With no caller parameters the client's own seven remain: channel, cuid, format, len, rate,
  // speech and token.
  EXPECT_EQ(doc.getMemberNames().size(), 7u);
}

TEST_F(SpeechClientTest, ConcurrentRequestsShareOneToken) {
  // Recognition chunks may run on several threads at once.
  SpeechClient client = MakeClient();
  // All 80 calls start from an empty token cache. Unless the first fetch is guarded, several
  // threads would find it empty together and the count of token requests below would exceed 1.
  constexpr int kThreads = 8, kEach = 10;
  std::atomic<int> recognised{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The threads use client and recognised by reference, so they must be joined before this test
    // returns. They only count successes; the checks run on the main thread afterwards.
    threads.emplace_back([&] {
      const unsigned char pcm[2] = {0, 1};
      for (int i = 0; i < kEach; ++i) {
        std::string text;
        if (FirstResultText(client.Recognize(pcm, 2, "pcm", 16000, {}), text)) ++recognised;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(recognised.load(), kThreads * kEach);
  EXPECT_EQ(TokenRequests(), 1u);
}

TEST(SpeechClientNetworkDownTest, ResultIsOnlyTheTransportCode) {
  int port = 0;
  {
    // Started only to learn a free port. At the end of the block the server is gone, so
    // connections to that port are refused.
    ScriptedServer gone;
    port = gone.port();
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  SpeechClient client(TestCredentials(), {base + "/oauth/2.0/token", base + "/text2audio", base + "/server_api"});
  const unsigned char data[2] = {0, 0};
  const Json::Value r = client.Recognize(data, 2, "pcm", 16000, {{"dev_pid", "1537"}, {"lan", "zh"}});
  // With no reply from the service the transport code is the only member, so a caller can tell an
  // unreachable service from one that answered with an error.
  EXPECT_EQ(r.getMemberNames(), std::vector<std::string>{"curl_error_code"});
  EXPECT_EQ(r["curl_error_code"].asInt(), CURLE_COULDNT_CONNECT);
  std::string audio;
  const Json::Value s = client.Synthesize("x", {}, audio);
  EXPECT_EQ(s.getMemberNames(), std::vector<std::string>{"curl_error_code"});
  EXPECT_TRUE(audio.empty());
}

}  // namespace
}  // namespace vl
