// The local engine's recognition requests served by Whisper when a model
// is given: Mandarin (dev_pid 1537) and English (1737) in the service's
// reply shape, and pocketsphinx with the old refusal of Chinese when the
// model is missing or broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "engine/local/local_backend.h"
#include "engine/local/recognition_request.h"
#include "engine/local/whisper/whisper_transcribe.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

// Encodes the audio for the request's speech field: three bytes become four characters, and a
// remainder of one or two bytes is padded with =. A single byte 0xFF gives the indices 63 and 48,
// so "/w==".
std::string Base64(const std::string& bytes) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap round to a huge number for inputs
  // shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The uint8_t casts keep bytes from 0x80 up from being sign-extended where char is signed,
    // which would overwrite the bits of their neighbours.
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
  }
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += std::string{kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += std::string{kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

std::string Pcm(const std::vector<float>& samples) {
  std::string out;
  for (float f : samples) {
    int v = static_cast<int>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
  }
  return out;
}

Json::Value Parse(const std::string& body) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::unique_ptr<Json::CharReader> r(b.newCharReader());
  std::string errs;
  r->parse(body.data(), body.data() + body.size(), &v, &errs);
  return v;
}

// A test calls Start before Recognize, since Start makes the backend and fetches the token that
// each recognition request carries.
class WhisperBackend : public ::testing::Test {
 protected:
  // The folder is handed over unchecked, so a test can pass one without a model to see the
  // fallback.
  void Start(const std::string& folder) {
    vl::LocalEngineOptions options;
    options.recognizers = 1;
    options.whisperModel = folder;
    options.whisperThreads = 2;
    backend_ = vl::MakeLocalSpeechBackend(options);
    vl::ServiceRequest req;
    req.method = "GET";
    req.path = "/oauth/2.0/token";
    req.params = {{"grant_type", "client_credentials"}};
    token_ = Parse(backend_->Token(req).body)["access_token"].asString();
    // A fatal assertion leaves only Start, not the test that called it. A reply without a token
    // reads as an empty string and is caught here.
    ASSERT_FALSE(token_.empty());
  }
  Json::Value Recognize(const std::vector<float>& samples, const char* devPid) {
    std::string pcm = Pcm(samples);
    Json::Value doc;
    doc["format"] = "pcm";
    doc["rate"] = 16000;
    doc["channel"] = 1;
    doc["cuid"] = "whisper-test";
    doc["token"] = token_;
    // An empty devPid leaves the field out instead of sending it empty, which is how a test asks
    // for the service's default language.
    if (*devPid) doc["dev_pid"] = devPid;
    // The length counts the raw PCM bytes, not the Base64 text: one second is 16000 samples and
    // 32000 bytes, but 42668 characters of speech.
    doc["len"] = static_cast<Json::UInt64>(pcm.size());
    doc["speech"] = Base64(pcm);
    vl::ServiceRequest req;
    req.method = "POST";
    req.path = "/server_api";
    req.contentType = "application/json";
    req.body = Json::writeString(Json::StreamWriterBuilder(), doc);
    vl::ServiceReply reply = backend_->Recognize(req);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(reply.contentType, "application/json");
    return Parse(reply.body);
  }
  std::shared_ptr<vl::ISpeechBackend> backend_;
  std::string token_;
};

TEST_F(WhisperBackend, ServesMandarinAndEnglishInTheServiceShape) {
  VL_REQUIRE_TINY_MODEL(model);
  // Here pocketsphinx is loaded too, with the system's libblas.so.3: the
  // matrix products must still go to OpenBLAS's OpenMP build.
  EXPECT_TRUE(vl::WhisperBlasIsOpenMpOpenBlas()) << vl::WhisperBlasDescription();
  Start(model->folder());
  const std::string text = "这个程序可以把文字转换成语音，也可以把语音转换成文字。";
  std::vector<float> zh = vltest::SynthesizeMandarin(text);
  ASSERT_FALSE(zh.empty());
  // The second round sends no dev_pid and must be read as Mandarin too.
  for (const char* devPid : {"1537", ""}) {
    Json::Value r = Recognize(zh, devPid);
    ASSERT_EQ(r["err_no"].asInt(), 0) << r;
    std::string got = r["result"][0].asString();
    // Simplified characters straight from the engine: converting them
    // changes nothing.
    EXPECT_EQ(vltest::ToSimplified(got), got);
    double cer = vltest::CharErrorRate(text, got);
    std::printf("dev_pid \"%s\": %s (CER %.1f %%)\n", devPid, got.c_str(), cer);
    // The tiny model is weak in Mandarin (40 % here); the bound catches
    // a wrong language or script, not the model's own errors.
    EXPECT_LE(cer, 50.0) << got;
  }
  std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_FALSE(recs.empty());
  // The same backend now takes English, so one loaded model serves both languages and the request
  // alone decides.
  Json::Value r = Recognize(vltest::ReadWav16k(recs[0].wav), "1737");
  ASSERT_EQ(r["err_no"].asInt(), 0) << r;
  EXPECT_LE(vltest::WordErrorRate({recs[0].words}, {r["result"][0].asString()}), 10.0) << r;
}

TEST_F(WhisperBackend, BrokenModelFallsBackToPocketsphinxAndSaysWhyChineseIsRefused) {
  vltest::TempDir empty;
  // An empty folder must not stop the backend from starting: Start still expects a token from it.
  Start(empty.path());
  std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_FALSE(recs.empty());
  Json::Value r = Recognize(vltest::ReadWav16k(recs[1].wav), "1737");
  EXPECT_EQ(r["err_no"].asInt(), 0) << r;
  EXPECT_FALSE(r["result"][0].asString().empty()) << r;
  // One second of silence is enough, since the refusal is about the language and not about what
  // was said.
  r = Recognize(std::vector<float>(16000, 0.0f), "1537");
  EXPECT_EQ(r["err_no"].asInt(), 3300) << r;
  std::string msg = r["err_msg"].asString();
  EXPECT_NE(msg.find(vl::kNoChineseModelMessage), std::string::npos) << msg;
  // The refusal carries the reason the model did not load as well as the general message, so the
  // user learns what is wrong with the folder.
  EXPECT_NE(msg.find("config.json is missing"), std::string::npos) << msg;
}

}  // namespace
