// The neural voices with a real piper voice: English speech of plausible
// length and level that the local recogniser reads back, the request's
// speed and volume applied, Chinese left to espeak-ng, and every choice or
// voice the set cannot speak left to espeak-ng with its reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/local/local_backend.h"
#include "engine/local/local_recognizer.h"
#include "engine/local/local_synthesizer.h"
#include "engine/local/neural/neural_voices.h"
#include "engine/local/synthesis_params.h"
#include "engine/models/file_download.h"
#include "engine/models/hub_address.h"
#include "engine/models/hub_http.h"
#include "engine/models/model_store.h"
#include "tests/common/test_support.h"
#include "tests/engine/local_test_util.h"

namespace vl {
namespace {

// Runs English and Chinese requests through the synthesiser with a voice set loaded from a folder
// that holds one piper voice, and checks how the sound measures and which engine made it. The
// suite set-up asks the hub, pulls the voice, links it into a temp folder and loads the set once;
// the tests then share it through static members. A failed download leaves its reason in skip_,
// which SetUp turns into a skip for each test. Settings maps the request fields, Speak turns text
// into 16 kHz samples, and WatchedVoices wraps the set where a test must know whether the network
// was asked.
constexpr char kVoice[] = "en_US-ljspeech-medium";  // the smallest voice
// Floor for speech at the default volume, from either engine; volume level 1 is held to a lower
// floor in the volume test.
constexpr double kRmsFloor = 300.0;

// Settings for a request, the way the request handler maps them.
EspeakVoiceSettings Settings(const std::string& text, const std::string& per = "0", const std::string& spd = "5",
                             const std::string& vol = "5") {
  EspeakVoiceSettings s;
  std::string why;
  // The list's order is voice, speed, pitch, volume, with pitch fixed at 5. A refused mapping
  // marks the test as failed but still returns the settings, so the caller runs on.
  EXPECT_TRUE(MapSynthesisFields({per, spd, "5", vol}, text, &s, &why)) << why;
  return s;
}

class NeuralVoicesTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. An early return from here skips nothing by itself: it must
  // leave a reason in skip_, or SetUp goes on to demand a loaded voice and fails.
  static void SetUpTestSuite() {
    TransferLimits limits;
    limits.connectTimeoutSeconds = 10;
    limits.stallSeconds = 20;
    const HubFileInfo info = AskHubFile(
        HubFileUrl(HubEndpoint(), "rhasspy/piper-voices", "en/en_US/ljspeech/medium/en_US-ljspeech-medium.onnx.json"),
        limits);
    // Every status but kOk skips, so a settings file the hub does not have skips the suite just as
    // a lost connection does.
    if (info.status != DownloadStatus::kOk) {
      skip_ = "the model hub cannot be reached: " + info.reason;
      return;
    }
    const ModelStore store(VL_TEST_MODELS_DIR, HubEndpoint());
    const PullResult pulled = store.Pull(kVoice, nullptr, nullptr);
    if (!pulled.ok()) {
      skip_ = "the voice could not be pulled: " + pulled.reason;
      return;
    }
    // A models folder of this voice alone, so the other choices are
    // missing whatever else the shared folder holds.
    only_ = std::make_unique<vltest::TempDir>();
    // The pulled voice is a folder named after the voice, and the copy keeps that name because the
    // set looks a model up by it.
    const std::string from = std::string(VL_TEST_MODELS_DIR) + "/" + kVoice;
    const std::string to = only_->file(kVoice);
    // Linked where the temp folder shares the build tree's file system,
    // copied where it does not.
    if (vltest::RunTool({"cp", "-al", from, to}) != 0) {
      // A cp that failed halfway can leave the target folder behind, and cp -r into an existing
      // folder would nest the voice one level too deep. Hence the removal first.
      ASSERT_EQ(vltest::RunTool({"rm", "-rf", to}), 0);
      ASSERT_EQ(vltest::RunTool({"cp", "-r", from, to}), 0);
    }
    NeuralVoiceOptions options;
    options.modelsFolder = only_->path();
    // The notes gathered here list the choices left to espeak-ng;
    // MissingVoicesAreNamedWithTheCommandThatFetchesThem compares them word for word.
    voices_ = LoadNeuralVoices(options, &notes_);
  }
  static void TearDownTestSuite() {
    // The set goes before the folder it was loaded from, so it never outlives its files.
    voices_.reset();
    only_.reset();
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    // The message may follow only_ even when no voice loaded: both early returns of the suite
    // set-up fill skip_, so past the line above the folder exists.
    ASSERT_TRUE(voices_) << "no voice loaded from " << only_->path();
  }

  // A null voices pointer means espeak-ng alone, which is how the round trip gets its reference
  // speech. A failed synthesis is reported here and whatever samples there are go back to the
  // caller.
  static std::vector<int16_t> Speak(const std::string& text, const EspeakVoiceSettings& s,
                                    const ISynthesisVoices* voices) {
    std::vector<int16_t> pcm;
    EXPECT_TRUE(SynthesizePcm16k(text, s, &pcm, voices)) << text;
    return pcm;
  }

  // Static because googletest builds a new fixture object for each test, while the download and
  // the loaded voice have to last for the whole suite.
  static inline std::string skip_;
  static inline std::unique_ptr<vltest::TempDir> only_;
  static inline std::shared_ptr<const ISynthesisVoices> voices_;
  static inline std::vector<std::string> notes_;
};

TEST_F(NeuralVoicesTest, EnglishSpeechIsRecognisedBackAtLeastAsWellAsEspeak) {
  const std::vector<std::string> texts = {
      "The weather is nice today and we are going to the park.",
      "Please open the window before you leave the house.",
      "She bought three apples and a loaf of bread at the market.",
      "My brother works in a small office near the station.",
  };
  LocalRecognizer recognizer;
  ASSERT_TRUE(recognizer.ready());
  std::vector<std::string> refs, neural, espeak;
  for (const std::string& text : texts) {
    std::string ref;
    // The reference is lower-cased and loses full stops and commas, as the word error rate
    // compares it with what was heard. A new sentence with any other mark would keep it in the
    // reference. The cast to unsigned char is needed because tolower is undefined for negative
    // values.
    for (char c : text)
      if (c != '.' && c != ',') ref += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    refs.push_back(ref);
    const std::vector<int16_t> pcm = Speak(text, Settings(text), voices_.get());
    std::istringstream split(ref);
    // Counting reads the stream to its end, one step per word. The second sentence has 9 words, so
    // its speech must last between 1.8 s and 6.3 s.
    const auto words = std::distance(std::istream_iterator<std::string>(split), std::istream_iterator<std::string>());
    // Read speech runs at 2-4 words a second.
    EXPECT_GT(vltest::Seconds(pcm), 0.2 * static_cast<double>(words)) << text;
    EXPECT_LT(vltest::Seconds(pcm), 0.7 * static_cast<double>(words)) << text;
    EXPECT_GT(vltest::Rms(pcm), kRmsFloor) << text;
    std::string heard;
    ASSERT_TRUE(recognizer.Recognize(pcm.data(), pcm.size(), &heard));
    neural.push_back(heard);
    // The same text and settings without the voice set give espeak-ng's reading, so the two error
    // rates differ by engine only.
    const std::vector<int16_t> ref16k = Speak(text, Settings(text), nullptr);
    ASSERT_TRUE(recognizer.Recognize(ref16k.data(), ref16k.size(), &heard));
    espeak.push_back(heard);
  }
  const double werNeural = vltest::WordErrorRate(refs, neural);
  const double werEspeak = vltest::WordErrorRate(refs, espeak);
  std::printf("round trip WER: neural voice %.1f %%, espeak-ng %.1f %%\n", werNeural, werEspeak);
  // Recorded properties land in googletest's XML report, so the rates can be followed there even
  // while the test passes.
  RecordProperty("wer_neural", std::to_string(werNeural));
  RecordProperty("wer_espeak", std::to_string(werEspeak));
  EXPECT_LE(werNeural, 35.0);
  // Both limits hold together: with espeak-ng at 20 % the neural voice may reach 25 %, with
  // espeak-ng at 40 % the fixed limit of 35 % decides.
  EXPECT_LE(werNeural, werEspeak + 5.0);
}

TEST_F(NeuralVoicesTest, SpeedAndVolumeLevelsApply) {
  const std::string text = "Speed and volume follow the request.";
  const double slow = vltest::Seconds(Speak(text, Settings(text, "0", "1"), voices_.get()));
  const double normal = vltest::Seconds(Speak(text, Settings(text, "0", "5"), voices_.get()));
  const double fast = vltest::Seconds(Speak(text, Settings(text, "0", "9"), voices_.get()));
  // Duration falls as the speed level rises. If level 5 takes 2.0 s, level 1 must take more than
  // 2.6 s and level 9 less than 1.5 s.
  EXPECT_GT(slow, normal * 1.3);
  EXPECT_LT(fast, normal * 0.75);
  const double quiet = vltest::Rms(Speak(text, Settings(text, "0", "5", "1"), voices_.get()));
  const double loud = vltest::Rms(Speak(text, Settings(text, "0", "5", "9"), voices_.get()));
  EXPECT_GT(loud, quiet * 2.5);
  // Without this floor a silent quiet reading would pass the ratio above, since any sound is
  // louder than 2.5 times nothing.
  EXPECT_GT(quiet, 50.0);
}

// The real voice set, with a record of what it was asked and answered.
class WatchedVoices : public ISynthesisVoices {
 public:
  // Only a reference is kept, so the wrapped set must outlive the watcher.
  explicit WatchedVoices(const ISynthesisVoices& inner) : inner_(inner) {}
  bool Speak(const std::string& text, const EspeakVoiceSettings& settings, std::vector<int16_t>* pcm16k,
             std::string* why) const override {
    // Counted before the inner call, so a request the network refuses still shows as asked. That
    // separates text kept away from the voices (0 calls) from a voice that said no (1 call, spoke
    // false).
    ++calls;
    spoke = inner_.Speak(text, settings, pcm16k, why);
    // On a refusal the caller's why is read, so it must point to a string; after success the
    // reason is cleared.
    reason = spoke ? "" : *why;
    return spoke;
  }
  // Mutable because the interface's Speak is const, yet the record has to change during it.
  mutable int calls = 0;
  mutable bool spoke = false;
  mutable std::string reason;

 private:
  const ISynthesisVoices& inner_;
};

TEST_F(NeuralVoicesTest, ChineseAndUncoveredChoicesStayWithEspeak) {
  struct Case {
    const char* text;
    const char* per;
    int calls;   // 0: Han text never reaches the neural voices
    bool spoke;  // the neural voice spoke it
  } cases[] = {
      {"你好，今天天气很好。", "0", 0, false},
      {"Hello 世界, mixed text.", "0", 0, false},
      {"A standard male voice.", "1", 1, false},  // no male voice in this folder
      {"An emotional male voice.", "3", 1, false},
      {"A standard female voice.", "0", 1, true},
      {"An emotional female voice.", "4", 1, true},  // the installed female voice
  };
  for (const Case& c : cases) {
    // A new watcher for each row starts the count at 0, so calls never add up across rows.
    WatchedVoices watched(*voices_);
    const std::vector<int16_t> pcm = Speak(c.text, Settings(c.text, c.per), &watched);
    EXPECT_EQ(watched.calls, c.calls) << c.text;
    EXPECT_EQ(watched.spoke, c.spoke) << c.text << ": " << watched.reason;
    EXPECT_GT(vltest::Rms(pcm), kRmsFloor) << c.text;  // espeak-ng spoke instead
  }
}

TEST_F(NeuralVoicesTest, MissingVoicesAreNamedWithTheCommandThatFetchesThem) {
  // Four choices exist, 0, 1, 3 and 4. The installed female voice covers 0 and 4, which leaves one
  // note for each male choice.
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_EQ(notes_[0],
            "voice 1 (standard male) speaks with espeak-ng: model en_US-john-medium is not installed; "
            "run: vocalith-cli models pull en_US-john-medium");
  EXPECT_EQ(notes_[1],
            "voice 3 (emotional male) speaks with espeak-ng: model en_US-john-medium is not installed; "
            "run: vocalith-cli models pull en_US-john-medium");
  std::vector<int16_t> pcm;
  std::string why;
  const std::string text = "No voice for this one.";
  EXPECT_FALSE(voices_->Speak(text, Settings(text, "1"), &pcm, &why));
  // Asked directly, the set refuses with the very text noted at load time, so a change of wording
  // has to reach both.
  EXPECT_EQ(why, notes_[0]);

  vltest::TempDir empty;
  NeuralVoiceOptions options;
  options.modelsFolder = empty.path();
  std::vector<std::string> notes;
  // With no model at all the result is null rather than an empty set, and the notes are still
  // filled, one for each of the four choices.
  EXPECT_FALSE(LoadNeuralVoices(options, &notes));
  EXPECT_EQ(notes.size(), 4u);
}

TEST_F(NeuralVoicesTest, NetworkTheRuntimeRefusesLeavesTheRequestToEspeak) {
  // Sizes right, so the store takes the voice as installed, but the
  // network's first bytes are overwritten: the runtime refuses it, the
  // reason says so, and the request still gets speech.
  vltest::TempDir models;
  const std::string dir = models.file(kVoice);
  // A true copy, not hard links as in the suite set-up: links share their data, so overwriting
  // bytes here would ruin the voice in the shared models folder.
  ASSERT_EQ(vltest::RunTool({"cp", "-r", only_->file(kVoice), dir}), 0);
  const std::string network = dir + "/" + kVoice + ".onnx";
  // Opened without O_TRUNC, and written from offset 0, so the file keeps its length and only its
  // first 4096 bytes change.
  const int fd = open(network.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string zeros(4096, '\0');
  ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), 0), static_cast<ssize_t>(zeros.size()));
  close(fd);

  NeuralVoiceOptions options;
  options.modelsFolder = models.path();
  const auto voices = LoadNeuralVoices(options, nullptr);
  // Loading the set succeeds although the network is broken; the refusal appears only when a
  // request asks it to speak.
  ASSERT_TRUE(voices);
  for (int attempt = 0; attempt < 2; ++attempt) {  // refused once, not retried on every request
    WatchedVoices watched(*voices);
    const std::string text = "The runtime refuses this voice.";
    const std::vector<int16_t> pcm = Speak(text, Settings(text), &watched);
    EXPECT_FALSE(watched.spoke);
    // The reason names this test's own folder, and the second attempt must give the same words as
    // the first.
    EXPECT_EQ(watched.reason, "the ONNX runtime could not load voice en_US-ljspeech-medium from " + dir);
    EXPECT_GT(vltest::Rms(pcm), kRmsFloor);
  }
}

TEST_F(NeuralVoicesTest, BackendAnswersMp3FromTheNeuralVoice) {
  LocalEngineOptions options;
  // The backend shares ownership of the suite's set, so the voice is not loaded a second time.
  options.voices = voices_;
  auto backend = MakeLocalSpeechBackend(options);
  // The token comes from the same backend that then receives the synthesis request.
  const std::string token = vltest::TokenFrom(*backend);
  const ServiceReply reply = backend->Synthesize(vltest::SynthesisRequest(token, "Hello from the neural voice."));
  ASSERT_EQ(reply.status, 200);
  const std::vector<int16_t> pcm = vltest::DecodeWithFfmpeg(reply.body);
  EXPECT_GT(vltest::Rms(pcm), kRmsFloor);
  // Five words in more than 1.0 s is the same bound of 0.2 s a word that the round trip uses.
  EXPECT_GT(vltest::Seconds(pcm), 1.0);
}

}  // namespace
}  // namespace vl
