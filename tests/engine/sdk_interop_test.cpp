// The service's official Node.js SDK, a client nobody here wrote, against
// our server: it must get a token, audio and a recognition result, and the
// requests it sends are compared field by field with our client's.
#include <gtest/gtest.h>

#include <set>

#include "cloud/base64.h"
#include "cloud/json_fields.h"
#include "cloud/speech_client.h"
#include "engine/server/scripted_backend.h"
#include "engine/server/speech_server.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

const char kAppId[] = "12345678";
const char kApiKey[] = "ApiKey0123456789abcdefGH";
const char kSecretKey[] = "SecretKey0123456789abcdefghijklm";
const char kText[] = "\xE4\xBD\xA0\xE5\xA5\xBD";  // two Chinese characters

// Runs the SDK: synthesis with voice 4, speed 7, pitch 5, volume 4, then
// recognition of the PCM in pcm.bin. The interceptor is installed before
// the client object exists, because its constructor asks for a token.
const char kScript[] = R"JS(
const path = require('path');
const fs = require('fs');
const sdk = require(path.join(__dirname, 'node_modules', 'baidu-aip-sdk'));
const [httpPort, httpsPort, caFile, appId, apiKey, secretKey, text] = process.argv.slice(2);
const ca = fs.readFileSync(caFile);
sdk.HttpClient.setRequestInterceptor(function (options) {
  const u = new URL(options.url);
  const port = u.protocol === 'https:' ? httpsPort : httpPort;
  options.url = u.protocol + '//127.0.0.1:' + port + u.pathname + u.search;
  options.ca = ca;
  options.timeout = 10000;
  return options;
});
const client = new sdk.speech(appId, apiKey, secretKey);
(async () => {
  const out = {};
  const tts = await client.text2audio(text, {spd: 7, pit: 5, vol: 4, per: 4});
  out.audio = tts.data ? tts.data.toString('base64') : null;
  out.ttsReply = tts.data ? null : tts;
  const pcm = fs.readFileSync(path.join(__dirname, 'pcm.bin'));
  out.asr = await client.recognize(pcm, 'pcm', 16000, {dev_pid: 1737, lan: 'en'});
  console.log(JSON.stringify(out));
})().catch((e) => {
  console.log(JSON.stringify({error: JSON.stringify(e) + ' ' + String(e)}));
  process.exit(1);
});
)JS";

std::string Field(const ServiceRequest& r, const std::string& key) {
  auto it = r.params.find(key);
  return it == r.params.end() ? "<missing>" : it->second;
}

std::set<std::string> Keys(const ServiceRequest& r) {
  std::set<std::string> keys;
  for (const auto& entry : r.params) keys.insert(entry.first);
  return keys;
}

bool IsMd5Hex(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

class SdkInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!vltest::HaveTool("node") || !vltest::HaveTool("npm")) GTEST_SKIP() << "node/npm not installed";
    const int rc = vltest::RunTool({"npm", "install", "--no-audit", "--no-fund", "--no-progress",
                                    "--fetch-timeout=30000", "--fetch-retries=1", "--prefix",
                                    dir_.path(), "baidu-aip-sdk"});
    if (rc != 0) GTEST_SKIP() << "npm could not install baidu-aip-sdk from the registry (exit " << rc << ")";
    // One certificate for 127.0.0.1 and the public names the SDK keeps in
    // its Host header (Node takes the TLS server name from it).
    ASSERT_EQ(vltest::RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               dir_.file("key.pem"), "-out", dir_.file("cert.pem"), "-days", "2",
                               "-subj", "/CN=127.0.0.1", "-addext",
                               "subjectAltName=IP:127.0.0.1,DNS:aip.baidubce.com,DNS:vop.baidu.com,DNS:tsn.baidu.com"}),
              0);
    std::string why;
    ASSERT_TRUE(http_.Start({}, &why)) << why;
    SpeechServerOptions tls;
    tls.certFile = dir_.file("cert.pem");
    tls.keyFile = dir_.file("key.pem");
    ASSERT_TRUE(https_.Start(tls, &why)) << why;
    for (int i = 0; i < 3200; ++i) pcm_.push_back(static_cast<char>((i * 37) & 0xFF));
    vltest::WriteFile(dir_.file("pcm.bin"), pcm_);
    vltest::WriteFile(dir_.file("run.js"), kScript);
  }

  vltest::TempDir dir_;
  std::shared_ptr<ScriptedBackend> plain_ = std::make_shared<ScriptedBackend>();
  std::shared_ptr<ScriptedBackend> secure_ = std::make_shared<ScriptedBackend>();
  SpeechServer http_{plain_};
  SpeechServer https_{secure_};
  std::string pcm_;
};

TEST_F(SdkInteropTest, SdkIsServedAndSendsWhatOurClientSends) {
  std::string output;
  const int rc = vltest::RunTool({"node", dir_.file("run.js"), std::to_string(http_.port()),
                                  std::to_string(https_.port()), dir_.file("cert.pem"), kAppId,
                                  kApiKey, kSecretKey, kText},
                                 &output);
  ASSERT_EQ(rc, 0) << output;
  Json::Value out;
  ASSERT_TRUE(ParseJson(output, out)) << output;

  // It parsed our replies.
  ASSERT_TRUE(out["audio"].isString()) << output;
  const std::string expected = ScriptedBackend::DefaultAudio();
  EXPECT_EQ(out["audio"].asString(),
            Base64Encode(reinterpret_cast<const unsigned char*>(expected.data()), expected.size()));
  const Json::Value& asr = out["asr"];
  EXPECT_EQ(IntegerMemberText(asr, "err_no"), "0") << output;
  std::string text;
  EXPECT_TRUE(FirstResultText(asr, text));
  EXPECT_EQ(text, "scripted");

  // Token: a form POST over HTTPS (ours is a GET with a query).
  const auto sdkToken = secure_->Requests(ServiceEndpoint::kToken);
  ASSERT_EQ(sdkToken.size(), 1u);
  EXPECT_EQ(sdkToken[0].method, "POST");
  EXPECT_EQ(sdkToken[0].contentType.rfind("application/x-www-form-urlencoded", 0), 0u);
  // Synthesis over plain HTTP, recognition over HTTPS.
  const auto sdkTts = plain_->Requests(ServiceEndpoint::kSynthesis);
  const auto sdkAsr = secure_->Requests(ServiceEndpoint::kRecognition);
  ASSERT_EQ(sdkTts.size(), 1u);
  ASSERT_EQ(sdkAsr.size(), 1u);
  EXPECT_TRUE(secure_->Requests(ServiceEndpoint::kSynthesis).empty());
  EXPECT_EQ(sdkTts[0].headers.at("host"), "tsn.baidu.com");
  EXPECT_EQ(sdkAsr[0].headers.at("host"), "vop.baidu.com");

  // Our client, same input, every request over HTTPS.
  const std::string base = "https://127.0.0.1:" + std::to_string(https_.port());
  TransportSettings trusting;
  trusting.caFile = dir_.file("cert.pem");
  SpeechClient ours({kAppId, kApiKey, kSecretKey},
                    {base + "/oauth/2.0/token", base + "/text2audio", base + "/server_api"}, trusting);
  std::string ourAudio;
  ours.Synthesize(kText, {{"per", "4"}, {"spd", "7"}, {"pit", "5"}, {"vol", "4"}}, ourAudio);
  EXPECT_FALSE(ourAudio.empty());
  ours.Recognize(reinterpret_cast<const unsigned char*>(pcm_.data()), static_cast<int>(pcm_.size()), "pcm",
                 16000, {{"dev_pid", "1737"}, {"lan", "en"}});
  const auto ourToken = secure_->Requests(ServiceEndpoint::kToken);
  const auto ourTts = secure_->Requests(ServiceEndpoint::kSynthesis);
  const auto ourAsr = secure_->Requests(ServiceEndpoint::kRecognition);
  ASSERT_EQ(ourToken.size(), 2u);
  ASSERT_EQ(ourTts.size(), 1u);
  ASSERT_EQ(ourAsr.size(), 2u);

  EXPECT_EQ(ourToken[1].method, "GET");
  for (const char* key : {"grant_type", "client_id", "client_secret"}) {
    EXPECT_EQ(Field(sdkToken[0], key), Field(ourToken[1], key)) << key;
  }
  EXPECT_EQ(Keys(sdkToken[0]), Keys(ourToken[1]));

  // Synthesis: the same fields; "tok" is each client's own token, "cuid"
  // the SDK's MD5 of its token where ours is the API key.
  EXPECT_EQ(Keys(sdkTts[0]), Keys(ourTts[0]));
  for (const char* key : {"tex", "lan", "ctp", "per", "spd", "pit", "vol"}) {
    EXPECT_EQ(Field(sdkTts[0], key), Field(ourTts[0], key)) << key;
  }
  EXPECT_EQ(Field(sdkTts[0], "tok"), "scripted-token-1");
  EXPECT_EQ(Field(ourTts[0], "tok"), "scripted-token-2");
  EXPECT_TRUE(IsMd5Hex(Field(sdkTts[0], "cuid"))) << Field(sdkTts[0], "cuid");
  EXPECT_EQ(Field(ourTts[0], "cuid"), kApiKey);

  // Recognition: the same members; numbers in the SDK's document ("rate",
  // "channel", "dev_pid") are strings in ours, equal as text.
  const ServiceRequest& sdk = sdkAsr[0];
  const ServiceRequest& mine = ourAsr[1];
  EXPECT_EQ(Keys(sdk), Keys(mine));
  for (const char* key : {"format", "rate", "channel", "len", "dev_pid", "lan"}) {
    EXPECT_EQ(Field(sdk, key), Field(mine, key)) << key;
  }
  EXPECT_EQ(sdk.speech, pcm_);
  EXPECT_EQ(mine.speech, pcm_);
  EXPECT_EQ(Field(sdk, "token"), "scripted-token-1");
  EXPECT_TRUE(IsMd5Hex(Field(sdk, "cuid")));
  Json::Value sdkDoc, ourDoc;
  ASSERT_TRUE(ParseJson(sdk.body, sdkDoc));
  ASSERT_TRUE(ParseJson(mine.body, ourDoc));
  EXPECT_TRUE(sdkDoc["dev_pid"].isIntegral());
  EXPECT_TRUE(ourDoc["dev_pid"].isString());
  EXPECT_EQ(sdkDoc["speech"], ourDoc["speech"]);
}

}  // namespace
}  // namespace vl
