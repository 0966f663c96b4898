// Cuts at pauses on real speech from espeak-ng and tones from sox: a word
// spoken across the place a fixed-length cut would fall stays whole, steady
// noise still counts as a pause, and speech with no pause at all is cut
// hard only then.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/pause_cuts.h"
#include "tests/common/test_support.h"

namespace vl {
namespace {

constexpr int kRate = 16000;

std::vector<int16_t> FromRaw(const std::string& bytes) {
  std::vector<int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  return pcm;
}

// 16 kHz mono 16-bit speech of `text`, with espeak-ng's silence around it
// cut off, so the samples are the words and nothing else.
std::vector<int16_t> Speak(const vltest::TempDir& dir, const std::string& text) {
  const std::string wav = dir.file("s.wav"), raw = dir.file("s.raw");
  EXPECT_EQ(vltest::RunTool({"espeak-ng", "-w", wav, text}), 0);
  EXPECT_EQ(vltest::RunTool({"sox", wav, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw", raw}), 0);
  std::vector<int16_t> pcm = FromRaw(vltest::ReadFile(raw));
  size_t b = 0, e = pcm.size();
  while (b < e && std::abs(pcm[b]) < 100) ++b;
  while (e > b && std::abs(pcm[e - 1]) < 100) --e;
  return std::vector<int16_t>(pcm.begin() + static_cast<long>(b), pcm.begin() + static_cast<long>(e));
}

struct Span {
  size_t begin, end;  // samples
};

// Lays out speech pieces with given silences before each; returns the spans.
std::vector<Span> Lay(std::vector<int16_t>& out, const std::vector<std::pair<double, const std::vector<int16_t>*>>& pieces) {
  std::vector<Span> spans;
  for (const auto& p : pieces) {
    out.insert(out.end(), static_cast<size_t>(p.first * kRate), 0);
    spans.push_back({out.size(), out.size() + p.second->size()});
    out.insert(out.end(), p.second->begin(), p.second->end());
  }
  out.insert(out.end(), kRate / 2, 0);
  return spans;
}

void AddNoise(std::vector<int16_t>& pcm, int amplitude) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(-amplitude, amplitude);
  for (int16_t& s : pcm) s = static_cast<int16_t>(std::clamp(s + d(rng), -32768, 32767));
}

void ExpectNoCutInside(const std::vector<PauseCut>& cuts, const std::vector<Span>& words) {
  for (const PauseCut& c : cuts) {
    EXPECT_TRUE(c.atPause) << c.sample;
    for (const Span& w : words)
      EXPECT_FALSE(static_cast<size_t>(c.sample) > w.begin && static_cast<size_t>(c.sample) < w.end)
          << "cut at " << c.sample / double(kRate) << " s inside speech " << w.begin / double(kRate) << "-"
          << w.end / double(kRate) << " s";
  }
}

void ExpectChunksWithin(const std::vector<PauseCut>& cuts, size_t samples, double maxSeconds) {
  int64_t start = 0;
  for (const PauseCut& c : cuts) {
    EXPECT_GT(c.sample, start);
    EXPECT_LE(c.sample - start, static_cast<int64_t>(maxSeconds * kRate));
    start = c.sample;
  }
  EXPECT_LE(static_cast<int64_t>(samples) - start, static_cast<int64_t>(maxSeconds * kRate));
}

class PauseCutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vltest::HaveTool("espeak-ng") && vltest::HaveTool("sox"));
    first_ = Speak(dir_, "this is the first part of the sentence");
    word_ = Speak(dir_, "remarkable");
  }
  vltest::TempDir dir_;
  std::vector<int16_t> first_, word_;
};

TEST_F(PauseCutsTest, AWordAcrossTheNaiveCutSurvives) {
  PauseCutOptions o;
  o.maxChunkSeconds = 3.0;
  o.searchSeconds = 2.0;
  // The phrase, a short pause, and a word that starts before 3.0 s and
  // ends after it: a fixed 3 s cut would split it.
  const double gap = 0.3;
  const double lead = 2.75 - gap - first_.size() / double(kRate);
  ASSERT_GT(lead, 0.0) << "the phrase is longer than expected";
  for (int noise : {0, 60}) {  // clean, and with noise about 50 dB under the speech
    SCOPED_TRACE(noise);
    std::vector<int16_t> pcm;
    const std::vector<Span> spans = Lay(pcm, {{lead, &first_}, {gap, &word_}});
    ASSERT_LT(spans[1].begin, size_t(3 * kRate));
    ASSERT_GT(spans[1].end, size_t(3 * kRate));
    if (noise) AddNoise(pcm, noise);
    const std::vector<PauseCut> cuts = ChoosePauseCuts(pcm.data(), pcm.size(), o);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_GE(size_t(cuts[0].sample), spans[0].end);
    EXPECT_LE(size_t(cuts[0].sample), spans[1].begin);
    ExpectNoCutInside(cuts, spans);
  }
}

TEST_F(PauseCutsTest, LongSpeechIsCutOnlyInPausesAndChunksStayWithinTheLimit) {
  PauseCutOptions o;
  o.maxChunkSeconds = 10.0;
  o.searchSeconds = 6.0;
  std::vector<int16_t> pcm;
  std::vector<std::pair<double, const std::vector<int16_t>*>> pieces;
  for (int i = 0; i < 20; ++i) pieces.push_back({i % 3 == 0 ? 0.5 : 0.2, i % 2 ? &word_ : &first_});
  const std::vector<Span> spans = Lay(pcm, pieces);
  const std::vector<PauseCut> cuts = ChoosePauseCuts(pcm.data(), pcm.size(), o);
  EXPECT_GE(cuts.size(), pcm.size() / (10 * kRate));
  ExpectNoCutInside(cuts, spans);
  ExpectChunksWithin(cuts, pcm.size(), o.maxChunkSeconds);
}

TEST_F(PauseCutsTest, WithoutAnyPauseTheCutIsHardAndTheLimitHolds) {
  // A sweep from sox: sound all the way, nothing quiet to cut at.
  const std::string raw = dir_.file("sweep.raw");
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw", raw,
                             "synth", "7", "sine", "300-900", "vol", "0.5"}),
            0);
  const std::vector<int16_t> pcm = FromRaw(vltest::ReadFile(raw));
  PauseCutOptions o;
  o.maxChunkSeconds = 3.0;
  o.searchSeconds = 1.0;
  const std::vector<PauseCut> cuts = ChoosePauseCuts(pcm.data(), pcm.size(), o);
  ASSERT_EQ(cuts.size(), 2u);
  for (const PauseCut& c : cuts) EXPECT_FALSE(c.atPause);
  ExpectChunksWithin(cuts, pcm.size(), o.maxChunkSeconds);
}

// A cut lies well inside its pause, not at either edge: a cut on the
// first frame of the next word would clip its onset, one on the last frame
// of a word its end. Speech from espeak-ng; the longest chunk ends inside
// the second word, so the pause before it is where the cut must go.
TEST_F(PauseCutsTest, TheCutKeepsItsDistanceFromTheWordsAroundThePause) {
  constexpr double kMinDistance = 0.1;
  for (double gap : {0.3, 0.5, 0.8}) {
    SCOPED_TRACE("pause of " + std::to_string(gap) + " s");
    std::vector<int16_t> pcm;
    const std::vector<Span> spans = Lay(pcm, {{0.2, &first_}, {gap, &word_}});
    PauseCutOptions o;
    o.maxChunkSeconds = spans[1].begin / double(kRate) + 0.2;
    o.searchSeconds = 2.0;
    const std::vector<PauseCut> cuts = ChoosePauseCuts(pcm.data(), pcm.size(), o);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_TRUE(cuts[0].atPause);
    const double cut = cuts[0].sample / double(kRate);
    EXPECT_GE(spans[1].begin / double(kRate) - cut, kMinDistance) << "cut at " << cut << " s, the word starts at "
                                                                    << spans[1].begin / double(kRate) << " s";
    EXPECT_GE(cut - spans[0].end / double(kRate), kMinDistance) << "cut at " << cut << " s, the phrase ends at "
                                                                  << spans[0].end / double(kRate) << " s";
  }
}

// A quiet stretch shorter than the minimum pause is a gap inside a sound,
// never a pause to cut at: with only such a gap in reach the cut is a hard
// one; a gap of the minimum or more is a pause. Two sweeps from sox with a
// stretch of silence between them, inside the stretch the cut is looked
// for in.
TEST_F(PauseCutsTest, AQuietStretchShorterThanTheMinimumIsNeverAPause) {
  const std::string raw = dir_.file("sweep.raw");
  ASSERT_EQ(vltest::RunTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw", raw,
                             "synth", "3", "sine", "300-900", "vol", "0.5"}),
            0);
  const std::vector<int16_t> sweep = FromRaw(vltest::ReadFile(raw));
  struct Case {
    double gapSeconds, minPauseSeconds;
    bool atPause;
  } cases[] = {
      {0.06, 0.09, false},  // the default minimum
      {0.15, 0.20, false},
      {0.15, 0.09, true},
      {0.30, 0.20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("gap " + std::to_string(c.gapSeconds) + " s, minimum " + std::to_string(c.minPauseSeconds) + " s");
    std::vector<int16_t> pcm(sweep);
    pcm.insert(pcm.end(), static_cast<size_t>(c.gapSeconds * kRate), 0);
    const size_t gapEnd = pcm.size();
    pcm.insert(pcm.end(), sweep.begin(), sweep.end());
    PauseCutOptions o;
    o.maxChunkSeconds = 4.0;
    o.searchSeconds = 2.0;
    o.minPauseSeconds = c.minPauseSeconds;
    const std::vector<PauseCut> cuts = ChoosePauseCuts(pcm.data(), pcm.size(), o);
    ASSERT_FALSE(cuts.empty());
    EXPECT_EQ(cuts[0].atPause, c.atPause) << "cut at " << cuts[0].sample / double(kRate) << " s";
    if (c.atPause) {
      EXPECT_GE(static_cast<size_t>(cuts[0].sample), sweep.size());
      EXPECT_LE(static_cast<size_t>(cuts[0].sample), gapEnd);
    }
  }
}

TEST(PauseCutsEdgeTest, ShortOrEmptyRecordingsAreNotCut) {
  PauseCutOptions o;
  o.maxChunkSeconds = 2.0;
  std::vector<int16_t> pcm(2 * kRate, 1000);
  EXPECT_TRUE(ChoosePauseCuts(pcm.data(), pcm.size(), o).empty());
  EXPECT_TRUE(ChoosePauseCuts(nullptr, 0, o).empty());
  // All digital silence: still cut within the limit.
  std::vector<int16_t> silence(5 * kRate, 0);
  const std::vector<PauseCut> cuts = ChoosePauseCuts(silence.data(), silence.size(), o);
  ASSERT_FALSE(cuts.empty());
  ExpectChunksWithin(cuts, silence.size(), o.maxChunkSeconds);
}

}  // namespace
}  // namespace vl
