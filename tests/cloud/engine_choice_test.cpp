// Which engine serves the client, and how replies of recognition are read.
#include <gtest/gtest.h>

#include "cloud/json_fields.h"
#include "cloud/recognition_reply.h"
#include "cloud/service_endpoints.h"
#include "cloud/speech_client.h"
#include "engine/server/in_process_transport.h"
#include "engine/server/scripted_backend.h"

namespace vl {
namespace {

// The synthesis address alone ends in a slash, so the expected addresses also show that joining
// the path does not double it.
UserSettings Settings(const std::string& api, const std::string& secret, const std::string& engine) {
  UserSettings s;
  s.apiKey = api;
  s.secretKey = secret;
  s.engine = engine;
  s.tokenUrl = "https://aip.baidubce.com";
  s.synthesisUrl = "https://tsn.baidu.com/";
  s.recognitionUrl = "https://vop.baidu.com";
  return s;
}

// A non-empty override replaces the setting completely. "local" and "cloud" are then taken as they
// are, even cloud without keys, while "auto" picks cloud only when both keys are present. In the
// last row the override "auto" discards the setting "local", and the two keys lead to cloud.
// Without keys, an empty or unknown setting ends at local.
TEST(ChooseEngineTest, AutoLocalCloud) {
  struct Case {
    std::string api, secret, setting, override;
    bool local;
  } cases[] = {
      {"k", "s", "auto", "", false},
      {"k", "", "auto", "", true},
      {"", "s", "auto", "", true},
      {"", "", "", "", true},
      {"", "", "nonsense", "", true},
      {"k", "s", "local", "", true},
      {"", "", "cloud", "", false},
      {"k", "s", "auto", "local", true},
      {"", "", "local", "cloud", false},
      {"", "", "local", "auto", true},
      {"k", "s", "local", "auto", false},
  };
  for (const auto& c : cases) {
    const EngineChoice e = ChooseEngine(Settings(c.api, c.secret, c.setting), c.override);
    EXPECT_EQ(e.local, c.local) << c.api << "/" << c.secret << "/" << c.setting << "/" << c.override;
    // The name is the engine that was settled on, so it is never "auto".
    EXPECT_EQ(e.name, c.local ? "local" : "cloud");
    EXPECT_FALSE(e.description.empty());
  }
}

// Checks the addresses built from the settings, that the description shows neither key, and that
// plain http survives only for loopback hosts.
TEST(ChooseEngineTest, AddressesAndPlainHttpOnlyToLoopback) {
  EngineChoice cloud = ChooseEngine(Settings("k", "s", "auto"), "");
  EXPECT_EQ(cloud.endpoints.tokenUrl, "https://aip.baidubce.com/oauth/2.0/token");
  EXPECT_EQ(cloud.endpoints.synthesisUrl, "https://tsn.baidu.com/text2audio");
  EXPECT_EQ(cloud.endpoints.recognitionUrl, "https://vop.baidu.com/server_api");
  // The keys are long, distinctive words because a search for "k" or "s" would also hit ordinary
  // text in the description.
  UserSettings secretive = Settings("ApiKeyVisible", "SecretKeyVisible", "cloud");
  const std::string shown = ChooseEngine(secretive, "").description;
  EXPECT_EQ(shown.find("ApiKeyVisible"), std::string::npos);
  EXPECT_EQ(shown.find("SecretKeyVisible"), std::string::npos);

  struct Case {
    std::string base, synthesisUrl;
  } cases[] = {
      {"http://tsn.baidu.com", "https://tsn.baidu.com/text2audio"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/text2audio"},
      {"http://localhost:9", "http://localhost:9/text2audio"},
      {"http://[::1]:9", "http://[::1]:9/text2audio"},
      {"http://127.0.0.1.evil.example", "https://127.0.0.1.evil.example/text2audio"},
      {"http://127.0.0.1:1@evil.example", "https://127.0.0.1:1@evil.example/text2audio"},
      {"http://127.0.0.1", "http://127.0.0.1/text2audio"},
      {"", "https://tsn.baidu.com/text2audio"},
      // Scheme and host are compared as libcurl parses them, in any case.
      {"HTTP://tsn.baidu.com", "https://tsn.baidu.com/text2audio"},
      {"hTtP://Evil.Example:8080/base", "https://Evil.Example:8080/base/text2audio"},
      {"HTTP://127.0.0.1.evil.example", "https://127.0.0.1.evil.example/text2audio"},
      {"HTTP://LOCALHOST:9", "HTTP://LOCALHOST:9/text2audio"},
      {"HTTP://127.0.0.1:8080", "HTTP://127.0.0.1:8080/text2audio"},
      {"tsn.baidu.com", "https://tsn.baidu.com/text2audio"},
      // Spellings libcurl also reads as plain http (found by fuzzing).
      {"HTTP://tsn.example.org", "https://tsn.example.org/text2audio"},
      {"http:/tsn.example.org", "https://tsn.example.org/text2audio"},
      {"tsn.example.org", "https://tsn.example.org/text2audio"},
      {"http:", "https://text2audio/"},  // the path completes the address
      {"http:/]127.0.0.1@example.org", "https://]127.0.0.1@example.org/text2audio"},
  };
  for (const auto& c : cases) {
    UserSettings s = Settings("k", "s", "cloud");
    // Only the synthesis address varies; the other settings stay fixed, so a failing row points at
    // its own base.
    s.synthesisUrl = c.base;
    EXPECT_EQ(ChooseEngine(s, "").endpoints.synthesisUrl, c.synthesisUrl) << c.base;
  }
  const EngineChoice local = ChooseEngine(Settings("", "", "auto"), "");
  EXPECT_EQ(local.endpoints.synthesisUrl, "local://engine/text2audio");
  EXPECT_TRUE(IsEngineName("auto") && IsEngineName("local") && IsEngineName("cloud"));
  // Engine names are case-sensitive, unlike the scheme and host above.
  EXPECT_FALSE(IsEngineName("Local"));
}

// Follows the local choice from end to end: the endpoints from ChooseEngine go to a SpeechClient,
// whose transport hands requests to the scripted backend. The backend's own audio, text and
// request list show that the calls arrived there.
TEST(ChooseEngineTest, LocalAddressesReachTheInstalledBackend) {
  auto backend = std::make_shared<ScriptedBackend>();
  const EngineChoice choice = ChooseEngine(Settings("", "", "auto"), "");
  TransportSettings transport;
  transport.local = std::make_shared<InProcessTransport>(backend);
  auto client = std::make_shared<SpeechClient>(SpeechCredentials{"local", "vocalith-local", "vocalith-local"},
                                               choice.endpoints, transport);
  std::string audio;
  client->Synthesize("x", {}, audio);
  EXPECT_EQ(audio, ScriptedBackend::DefaultAudio());
  const unsigned char pcm[4] = {1, 2, 3, 4};
  std::string text;
  EXPECT_EQ(ClassifyRecognitionReply(client->Recognize(pcm, 4, "pcm", 16000, {{"dev_pid", "1737"}, {"lan", "en"}}), &text),
            RecognitionOutcome::kRecognized);
  EXPECT_EQ(text, "scripted");
  // Three requests for two calls means the token fetched for synthesis was used again for
  // recognition; a second fetch would make it four.
  EXPECT_EQ(backend->Requests().size(), 3u);  // token, synthesis, recognition
}

// Sorts replies by what the caller should do next: use the text, renew the token, wait, or give
// up. A string err_no counts only if all of it is a decimal number, so "03302" reads as 3302 while
// "3301x" is refused, and 3301.5 is not cut down to 3301. Success also needs a result array:
// err_no 0 with a plain string, or with no result, is refused. Documents without a known field end
// as refused too.
TEST(ClassifyRecognitionReplyTest, ErrorNumbers) {
  struct Case {
    std::string json;
    RecognitionOutcome outcome;
  } cases[] = {
      {R"({"err_no":0,"result":["hello"]})", RecognitionOutcome::kRecognized},
      {R"({"curl_error_code":28})", RecognitionOutcome::kTransportFailure},
      {R"({"err_no":3301})", RecognitionOutcome::kPoorAudio},
      {R"({"err_no":3302})", RecognitionOutcome::kRenewAndRetry},
      {R"({"err_no":3304})", RecognitionOutcome::kRenewAndRetry},
      {R"({"err_no":3305})", RecognitionOutcome::kRenewAndRetry},
      {R"({"err_no":3303})", RecognitionOutcome::kWaitAndRetry},
      {R"({"err_no":3307})", RecognitionOutcome::kWaitAndRetry},
      {R"({"err_no":3300})", RecognitionOutcome::kRefused},
      // err_no as a decimal string reads as the number.
      {R"({"err_no":"0","result":["hello"]})", RecognitionOutcome::kRecognized},
      {R"({"err_no":"3301"})", RecognitionOutcome::kPoorAudio},
      {R"({"err_no":"3303"})", RecognitionOutcome::kWaitAndRetry},
      {R"({"err_no":"03302"})", RecognitionOutcome::kRenewAndRetry},
      {R"({"err_no":"3301x"})", RecognitionOutcome::kRefused},
      {R"({"err_no":""})", RecognitionOutcome::kRefused},
      {R"({"err_no":"-"})", RecognitionOutcome::kRefused},
      {R"({"err_no":3301.5})", RecognitionOutcome::kRefused},
      // No token: refused credentials end it, a token that did not come is renewed.
      {R"({"token_error":"invalid_client"})", RecognitionOutcome::kCredentialsRefused},
      {R"({"token_error":"no_token"})", RecognitionOutcome::kRenewAndRetry},
      {R"({"err_no":0,"result":"x"})", RecognitionOutcome::kRefused},
      {R"({"err_no":0})", RecognitionOutcome::kRefused},
      {R"({})", RecognitionOutcome::kRefused},
      {R"([0])", RecognitionOutcome::kRefused},
  };
  for (const auto& c : cases) {
    Json::Value doc;
    ParseJson(c.json, doc);
    std::string text;
    EXPECT_EQ(ClassifyRecognitionReply(doc, &text), c.outcome) << c.json;
    // The text is compared only for recognised replies; both such rows carry "hello".
    if (c.outcome == RecognitionOutcome::kRecognized) {
      EXPECT_EQ(text, "hello");
    }
  }
  Json::Value t;
  ParseJson(R"({"curl_error_code":7})", t);
  EXPECT_EQ(TransportCodeText(t), "7");
  // A reply without a transport code gives an empty string, not "0", so callers can tell that
  // there was none.
  EXPECT_EQ(TransportCodeText(Json::Value(Json::objectValue)), "");
}

}  // namespace
}  // namespace vl
