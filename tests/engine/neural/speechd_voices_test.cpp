// vocalith-speechd speaks English with the installed piper voice, on the
// same voice numbers as the CLI, and leaves Chinese and the choices without
// a voice to espeak-ng. Which engine spoke shows in the reply itself: the
// request's pitch moves espeak-ng's voice and not the network's.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cloud/speech_client.h"
#include "engine/models/file_download.h"
#include "engine/models/hub_address.h"
#include "engine/models/hub_http.h"
#include "engine/models/model_store.h"
#include "tests/common/test_support.h"
#include "tests/engine/child_process.h"
#include "tests/engine/local_test_util.h"

namespace vl {
namespace {

constexpr char kVoice[] = "en_US-ljspeech-medium";  // the smallest voice
constexpr double kRmsFloor = 300.0;
constexpr int kRate = 16000;

// The median fundamental frequency of the voiced 40 ms frames (normalised
// autocorrelation between 60 and 400 Hz); 0 when none is voiced.
double MedianPitchHz(const std::vector<int16_t>& pcm) {
  constexpr size_t kFrame = 640, kHop = 320;
  constexpr size_t kMinLag = kRate / 400, kMaxLag = kRate / 60;
  std::vector<double> found;
  for (size_t at = 0; at + kFrame + kMaxLag <= pcm.size(); at += kHop) {
    double energy = 0;
    for (size_t i = 0; i < kFrame; ++i) energy += double(pcm[at + i]) * pcm[at + i];
    if (std::sqrt(energy / kFrame) < 800) continue;
    double best = 0;
    size_t bestLag = 0;
    for (size_t lag = kMinLag; lag <= kMaxLag; ++lag) {
      double sum = 0, shifted = 0;
      for (size_t i = 0; i < kFrame; ++i) {
        sum += double(pcm[at + i]) * pcm[at + i + lag];
        shifted += double(pcm[at + i + lag]) * pcm[at + i + lag];
      }
      const double r = sum / std::sqrt(energy * shifted + 1);
      if (r > best) best = r, bestLag = lag;
    }
    if (best > 0.6) found.push_back(double(kRate) / double(bestLag));
  }
  if (found.empty()) return 0;
  std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
  return found[found.size() / 2];
}

class SpeechdVoicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TransferLimits limits;
    limits.connectTimeoutSeconds = 10;
    limits.stallSeconds = 20;
    const HubFileInfo info = AskHubFile(
        HubFileUrl(HubEndpoint(), "rhasspy/piper-voices", "en/en_US/ljspeech/medium/en_US-ljspeech-medium.onnx.json"),
        limits);
    if (info.status != DownloadStatus::kOk) {
      skip_ = "the model hub cannot be reached: " + info.reason;
      return;
    }
    const PullResult pulled = ModelStore(VL_TEST_MODELS_DIR, HubEndpoint()).Pull(kVoice, nullptr, nullptr);
    if (!pulled.ok()) skip_ = "the voice could not be pulled: " + pulled.reason;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    // A models folder of this voice alone: voices 1 and 3 have none.
    const std::string from = std::string(VL_TEST_MODELS_DIR) + "/" + kVoice;
    const std::string to = models_.file(kVoice);
    if (vltest::RunTool({"cp", "-al", from, to}) != 0) {
      ASSERT_EQ(vltest::RunTool({"rm", "-rf", to}), 0);
      ASSERT_EQ(vltest::RunTool({"cp", "-r", from, to}), 0);
    }
  }

  static inline std::string skip_;
  vltest::TempDir models_;
};

TEST_F(SpeechdVoicesTest, EnglishSpeaksWithTheInstalledVoiceAndTheRestWithEspeak) {
  vltest::ChildProcess speechd;
  ASSERT_TRUE(speechd.Start({vltest::BinDir() + "/vocalith-speechd", "--backend", "local", "--models", models_.path()}));
  std::string line;
  ASSERT_TRUE(speechd.ReadLine(line, 60000)) << "no first line";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex("^listening on 127\\.0\\.0\\.1:([0-9]+) "))) << line;
  const std::string base = "http://127.0.0.1:" + m[1].str();
  // A busy machine can take many seconds per sentence: the client waits
  // minutes, so only a real failure ends a request.
  TransportSettings patient;
  patient.connectTimeoutMs = 120000;
  patient.totalTimeoutMs = 300000;
  SpeechClient client({"1", "key", "secret"}, {base + "/oauth/2.0/token", base + "/text2audio", base + "/server_api"},
                      patient);

  struct Case {
    const char* text;
    const char* per;
    bool neural;  // the network speaks, so the pitch field changes nothing
  } cases[] = {
      {"The weather is nice today and we are going to the park.", "0", true},
      {"The weather is nice today and we are going to the park.", "4", true},  // takes the other female voice
      {"The weather is nice today and we are going to the park.", "1", false},  // en_US-john-medium is missing
      {"今天天气很好，我们去公园散步。", "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("voice ") + c.per + ": " + c.text);
    double pitch[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      std::string audio;
      const Json::Value reply = client.Synthesize(c.text, {{"per", c.per}, {"pit", i == 0 ? "1" : "9"}}, audio);
      ASSERT_FALSE(audio.empty()) << reply.toStyledString();
      const std::vector<int16_t> pcm = vltest::DecodeWithFfmpeg(audio);
      EXPECT_GT(vltest::Seconds(pcm), 1.0);
      EXPECT_GT(vltest::Rms(pcm), kRmsFloor);
      pitch[i] = MedianPitchHz(pcm);
      ASSERT_GT(pitch[i], 0) << "no voiced frame";
    }
    const double ratio = pitch[1] / pitch[0];
    std::printf("voice %s: %.0f Hz at pitch 1, %.0f Hz at pitch 9\n", c.per, pitch[0], pitch[1]);
    if (c.neural) {
      EXPECT_LT(std::abs(ratio - 1.0), 0.15) << "the pitch moved the voice: espeak-ng spoke";
    } else {
      EXPECT_GT(ratio, 1.4) << "the pitch did not move the voice: espeak-ng did not speak";
    }
  }
  speechd.Signal(SIGTERM);
  EXPECT_EQ(speechd.Wait(60000), 0);
}

}  // namespace
}  // namespace vl
