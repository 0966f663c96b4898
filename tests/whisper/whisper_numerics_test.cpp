// Our Whisper model code against the reference implementation
// (transformers on torch, run by the test fixture on the same recording):
// log-mel features, encoder output, the decoder's scores over the prompt,
// and greedy decoding's tokens with and without timestamps.
//
// Tolerances, from what fp32 arithmetic in a different order gives:
// - log-mel (80 and 128 bins): ours is computed in double like the reference; 1e-4 absolute
//   on values of order 1 (measured: 1.2e-7, the fp32 rounding of the output).
// - encoder output: 4 transformer blocks of fp32 sums; 5e-3 absolute on
//   values up to ~17. Measured: 1.8e-3 from the reference; against the
//   same network in fp64, the reference's fp32 result is 1.4e-3 off and
//   ours 5.0e-4 (mean 1.9e-6 and 1.1e-6).
// - decoder scores: 2e-3 absolute on scores of order 10 (measured: 1.3e-5
//   to 3.5e-5 over the four positions);
//   the best token must agree at every position.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <json/reader.h>
#include <json/value.h>

#include "engine/local/whisper/timestamp_rules.h"
#include "engine/local/whisper/whisper_transcribe.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

std::vector<float> ReadFloats(const std::string& path) {
  std::string bytes = vltest::ReadFile(path);
  std::vector<float> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

struct Reference {
  std::string skip;
  std::vector<float> mel, encoder, logits;
  std::vector<float> mel128, filters128;  // the 128-bin front end: [bins x frames], [freq bins x bins]
  Json::Value tokens;
};

const Reference& LoadReference() {
  static Reference ref = [] {
    Reference r;
    const std::string dir = VL_REFERENCE_DIR;
    std::string why = vltest::ReadFile(dir + "/unavailable");
    if (!why.empty()) {
      r.skip = "no reference values, so this test is skipped: " + why;
      return r;
    }
    r.mel = ReadFloats(dir + "/mel.f32");
    r.encoder = ReadFloats(dir + "/encoder.f32");
    r.logits = ReadFloats(dir + "/logits.f32");
    r.mel128 = ReadFloats(dir + "/mel128.f32");
    r.filters128 = ReadFloats(dir + "/filters128.f32");
    std::string text = vltest::ReadFile(dir + "/tokens.json");
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    std::string errs;
    reader->parse(text.data(), text.data() + text.size(), &r.tokens, &errs);
    return r;
  }();
  return ref;
}

struct Diff {
  double maxAbs = 0;
  size_t at = 0;
};

Diff Compare(const float* a, const float* b, size_t n) {
  Diff d;
  for (size_t i = 0; i < n; ++i) {
    double e = std::fabs(static_cast<double>(a[i]) - b[i]);
    if (!(e <= d.maxAbs)) {  // NaN counts as the largest
      d.maxAbs = std::isnan(e) ? INFINITY : e;
      d.at = i;
    }
  }
  return d;
}

std::vector<int> Ints(const Json::Value& v) {
  std::vector<int> out;
  for (const Json::Value& x : v) out.push_back(x.asInt());
  return out;
}

class WhisperNumerics : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = vltest::TinyModel(&skip_, vl::WhisperModel::Precision::kFloat32);
    if (!model_ && skip_.rfind("FAILED", 0) == 0) FAIL() << skip_;
    if (!model_) GTEST_SKIP() << skip_;
    if (!LoadReference().skip.empty()) GTEST_SKIP() << LoadReference().skip;
    audio_ = vltest::ReadWav16k(VL_REFERENCE_WAV);
    ASSERT_FALSE(audio_.empty());
    vl::SetWhisperThreads(2);
  }
  std::string skip_;
  std::shared_ptr<const vl::WhisperModel> model_;
  std::vector<float> audio_;
};

TEST_F(WhisperNumerics, LogMelMatchesReference) {
  const Reference& ref = LoadReference();
  vl::WhisperState state(model_);
  std::vector<float> mel = state.LogMel(audio_.data(), audio_.size());
  const int frames = model_->frontEnd().frames(), bins = model_->frontEnd().bins();
  ASSERT_EQ(ref.mel.size(), static_cast<size_t>(frames) * bins);
  ASSERT_EQ(mel.size(), ref.mel.size());
  // The reference is [bins x frames]; ours is frame-major.
  std::vector<float> ours(mel.size());
  for (int f = 0; f < frames; ++f)
    for (int b = 0; b < bins; ++b) ours[static_cast<size_t>(b) * frames + f] = mel[static_cast<size_t>(f) * bins + b];
  Diff d = Compare(ours.data(), ref.mel.data(), ours.size());
  std::printf("log-mel max abs difference %.3g\n", d.maxAbs);
  EXPECT_LE(d.maxAbs, 1e-4) << "at bin " << d.at / frames << " frame " << d.at % frames;
}

// The larger models' front end: the same window, hop and FFT with 128 mel
// bands, as their preprocessor_config.json asks; filters and features
// against the reference's for the same recording.
TEST_F(WhisperNumerics, LogMelWith128BinsMatchesReference) {
  const Reference& ref = LoadReference();
  vl::WhisperFeatureConfig config = model_->config().features;
  config.featureSize = 128;
  const vl::LogMelFrontEnd front(config);
  const int frames = front.frames(), bins = front.bins();
  ASSERT_EQ(bins, 128);
  ASSERT_EQ(ref.filters128.size(), front.filters().size());
  std::vector<float> filters(front.filters().begin(), front.filters().end());
  Diff f = Compare(filters.data(), ref.filters128.data(), filters.size());
  std::printf("128-bin mel filters max abs difference %.3g\n", f.maxAbs);
  EXPECT_LE(f.maxAbs, 1e-6) << "at frequency bin " << f.at / bins << " band " << f.at % bins;

  std::vector<float> mel = front.Compute(audio_.data(), audio_.size());
  ASSERT_EQ(ref.mel128.size(), static_cast<size_t>(frames) * bins);
  ASSERT_EQ(mel.size(), ref.mel128.size());
  std::vector<float> ours(mel.size());
  for (int t = 0; t < frames; ++t)
    for (int b = 0; b < bins; ++b) ours[static_cast<size_t>(b) * frames + t] = mel[static_cast<size_t>(t) * bins + b];
  Diff d = Compare(ours.data(), ref.mel128.data(), ours.size());
  std::printf("128-bin log-mel max abs difference %.3g\n", d.maxAbs);
  EXPECT_LE(d.maxAbs, 1e-4) << "at band " << d.at / frames << " frame " << d.at % frames;
}

TEST_F(WhisperNumerics, EncoderOutputMatchesReference) {
  const Reference& ref = LoadReference();
  vl::WhisperState state(model_);
  std::vector<float> enc = state.Encode(state.LogMel(audio_.data(), audio_.size()));
  ASSERT_EQ(enc.size(), ref.encoder.size());
  Diff d = Compare(enc.data(), ref.encoder.data(), enc.size());
  double scale = 0;
  for (float v : ref.encoder) scale = std::max(scale, std::fabs(static_cast<double>(v)));
  std::printf("encoder max abs difference %.3g (values up to %.3g)\n", d.maxAbs, scale);
  EXPECT_LE(d.maxAbs, 5e-3) << "at element " << d.at;
}

TEST_F(WhisperNumerics, DecoderScoresOverThePromptMatchReference) {
  const Reference& ref = LoadReference();
  vl::WhisperState state(model_);
  std::vector<float> enc = state.Encode(state.LogMel(audio_.data(), audio_.size()));
  vl::WhisperDecoder& dec = state.DecoderFor(enc);
  std::vector<int> prompt = Ints(ref.tokens["prompt"]);
  const size_t vocab = static_cast<size_t>(model_->config().net.vocabSize);
  ASSERT_EQ(ref.logits.size(), prompt.size() * vocab);
  for (size_t i = 0; i < prompt.size(); ++i) {
    const float* logits = nullptr;
    ASSERT_TRUE(dec.Step(prompt[i], true, &logits));
    const float* theirs = ref.logits.data() + i * vocab;
    Diff d = Compare(logits, theirs, vocab);
    std::printf("decoder scores at position %zu: max abs difference %.3g\n", i, d.maxAbs);
    EXPECT_LE(d.maxAbs, 2e-3) << "position " << i << " token " << d.at;
    EXPECT_EQ(vl::ArgMax(logits, static_cast<int>(vocab)), vl::ArgMax(theirs, static_cast<int>(vocab)));
  }
}

TEST_F(WhisperNumerics, GreedyTokensMatchReferenceWithAndWithoutTimestamps) {
  const Reference& ref = LoadReference();
  vl::WhisperState state(model_);
  struct Case {
    bool timestamps;
    const char* key;
  } cases[] = {{false, "plain"}, {true, "timed"}};
  for (const Case& c : cases) {
    vl::WhisperParams p;
    p.language = "en";
    p.timestamps = c.timestamps;
    p.threads = 2;
    vl::WhisperTranscript t = state.Transcribe(audio_.data(), audio_.size(), p);
    ASSERT_TRUE(t.ok) << t.reason;
    // The reference sequence, prompt and end token stripped, as text.
    std::vector<int> all = Ints(ref.tokens[c.key]);
    std::vector<int> text;
    for (int tok : all) {
      if (tok < model_->config().generation.eotToken) text.push_back(tok);
    }
    std::string expected = model_->vocab().Decode(text);
    EXPECT_EQ(t.text, expected.substr(expected.find_first_not_of(' '))) << c.key;
    if (c.timestamps) {
      // The reference's timestamp tokens are our segment boundaries.
      std::vector<double> stamps;
      for (int tok : all) {
        if (tok >= model_->config().generation.timestampBegin)
          stamps.push_back((tok - model_->config().generation.timestampBegin) * 0.02);
      }
      ASSERT_EQ(stamps.size(), 2 * t.segments.size());
      for (size_t i = 0; i < t.segments.size(); ++i) {
        EXPECT_NEAR(t.segments[i].t0, stamps[2 * i], 1e-9);
        EXPECT_NEAR(t.segments[i].t1, stamps[2 * i + 1], 1e-9);
      }
    }
  }
}

}  // namespace

// The int8 decoder the program runs: its scores stay close to the
// reference's and pick the same token at every prompt position, and its
// greedy transcript keeps the reference's words.
TEST(WhisperInt8, DecoderPicksTheReferenceTokensAndWords) {
  std::string skip;
  std::shared_ptr<const vl::WhisperModel> model = vltest::TinyModel(&skip);
  if (!model && skip.rfind("FAILED", 0) == 0) FAIL() << skip;
  if (!model) GTEST_SKIP() << skip;
  const Reference& ref = LoadReference();
  if (!ref.skip.empty()) GTEST_SKIP() << ref.skip;
  std::vector<float> audio = vltest::ReadWav16k(VL_REFERENCE_WAV);
  ASSERT_FALSE(audio.empty());
  vl::SetWhisperThreads(2);
  vl::WhisperState state(model);
  vl::WhisperDecoder& dec = state.DecoderFor(state.Encode(state.LogMel(audio.data(), audio.size())));
  std::vector<int> prompt = Ints(ref.tokens["prompt"]);
  const size_t vocab = static_cast<size_t>(model->config().net.vocabSize);
  for (size_t i = 0; i < prompt.size(); ++i) {
    const float* logits = nullptr;
    ASSERT_TRUE(dec.Step(prompt[i], true, &logits));
    const float* theirs = ref.logits.data() + i * vocab;
    Diff d = Compare(logits, theirs, vocab);
    std::printf("int8 decoder scores at position %zu: max abs difference %.3g\n", i, d.maxAbs);
    EXPECT_LE(d.maxAbs, 1.0) << "position " << i << " token " << d.at;
    EXPECT_EQ(vl::ArgMax(logits, static_cast<int>(vocab)), vl::ArgMax(theirs, static_cast<int>(vocab)));
  }
  vl::WhisperParams p;
  p.language = "en";
  p.timestamps = false;
  p.threads = 2;
  vl::WhisperTranscript t = state.Transcribe(audio.data(), audio.size(), p);
  ASSERT_TRUE(t.ok) << t.reason;
  std::vector<int> text;
  for (int tok : Ints(ref.tokens["plain"])) {
    if (tok < model->config().generation.eotToken) text.push_back(tok);
  }
  const std::string expected = model->vocab().Decode(text);
  const double wer = vltest::WordErrorRate({expected}, {t.text});
  std::printf("int8 transcript: %s\nreference: %s\nword errors %.1f %%\n", t.text.c_str(), expected.c_str(), wer);
  EXPECT_LE(wer, 5.0);
}
