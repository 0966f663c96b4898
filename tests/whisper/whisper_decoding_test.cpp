// Decoding on audio that makes a plain greedy decoder loop or lose speech:
// white noise and silence give no text, a repeated phrase is not repeated
// on and on, a long recording keeps every sentence; beam search, seeded
// sampling, and how a window's tokens become segments and the next seek.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "engine/local/whisper/compression_ratio.h"
#include "engine/local/whisper/whisper_transcribe.h"
#include "engine/local/whisper/window_segments.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

vl::WhisperParams Params(const std::string& language) {
  vl::WhisperParams p;
  p.language = language;
  p.threads = 2;
  return p;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(vltest::NormalizeEnglish(text));
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// How often the most frequent run of n words occurs.
int MostRepeated(const std::vector<std::string>& words, size_t n, std::string* which) {
  std::map<std::string, int> counts;
  int best = 0;
  for (size_t i = 0; i + n <= words.size(); ++i) {
    std::string key;
    for (size_t k = 0; k < n; ++k) key += words[i + k] + " ";
    if (++counts[key] > best) {
      best = counts[key];
      *which = key;
    }
  }
  return best;
}

// Which reference words the hypothesis holds, in order (a longest common
// subsequence of the two).
std::vector<bool> FoundInOrder(const std::vector<std::string>& ref, const std::vector<std::string>& hyp) {
  const size_t n = ref.size(), m = hyp.size();
  std::vector<std::vector<unsigned short>> table(n + 1, std::vector<unsigned short>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      table[i][j] = ref[i] == hyp[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
  std::vector<bool> found(n, false);
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (ref[i] == hyp[j]) {
      found[i++] = true;
      ++j;
    } else if (table[i + 1][j] >= table[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return found;
}

// The tiny model mishears some of espeak-ng's words (measured: 89 % of
// the script's words found in order), but a sentence lost at a window's
// edge or under a loop loses all of its words.
constexpr double kMinCoverage = 85.0;
constexpr double kMinSentenceShare = 50.0;

struct NoSpeechCase {
  const char* name;
  std::vector<std::string> synth;  // sox synth arguments; empty: digital silence
  double seconds;
};

TEST(WhisperDecoding, NoiseAndSilenceGiveNoText) {
  VL_REQUIRE_TINY_MODEL(model);
  ASSERT_TRUE(vltest::HaveTool("sox"));
  const NoSpeechCase cases[] = {
      {"60 s of white noise", {"60", "whitenoise", "vol", "0.3"}, 60},
      {"10 s of digital silence", {}, 10},
      {"10 s of faint hiss", {"10", "pinknoise", "vol", "0.01"}, 10},
  };
  vl::WhisperState state(model);
  for (const NoSpeechCase& c : cases) {
    std::vector<float> pcm = c.synth.empty() ? std::vector<float>(static_cast<size_t>(c.seconds * 16000), 0.0f)
                                             : vltest::SoxSignal(c.synth);
    ASSERT_FALSE(pcm.empty()) << c.name;
    for (const char* language : {"zh", "en"}) {
      vl::WhisperTranscript t = state.Transcribe(pcm.data(), pcm.size(), Params(language));
      ASSERT_TRUE(t.ok) << c.name << ": " << t.reason;
      EXPECT_EQ(t.text, "") << c.name << " (" << language << ")";
      EXPECT_TRUE(t.segments.empty()) << c.name << " (" << language << ")";
    }
  }
}

// Short Mandarin phrases said over and over: decoded greedily, and with
// no check of how the text repeats itself, the tiny model loops on them (a
// text that compresses far better than speech); with the fallback no
// window's text does, and the words said are still there.
TEST(WhisperDecoding, RepeatedPhrasesDoNotLoop) {
  VL_REQUIRE_TINY_MODEL(model);
  ASSERT_TRUE(vltest::HaveTool("espeak-ng"));
  struct Phrase {
    const char* said;
    const char* kept;  // a part of the text that must remain; "" when the model hears nothing sure
  };
  const Phrase phrases[] = {{"一三，一三，一三，一三，一三，一三，一三，一三，一三，一三。", ""},
                            {"我们明天见。我们明天见。我们明天见。我们明天见。我们明天见。我们明天见。", "我们明天"}};
  vl::WhisperState state(model);
  for (const Phrase& phrase : phrases) {
    const char* text = phrase.said;
    std::vector<float> pcm = vltest::SynthesizeMandarin(text);
    ASSERT_FALSE(pcm.empty()) << text;
    vl::WhisperParams greedy = Params("zh");
    greedy.temperatures = {0.0};
    greedy.compressionRatioThreshold = 1e9;
    const vl::WhisperTranscript looped = state.Transcribe(pcm.data(), pcm.size(), greedy);
    ASSERT_TRUE(looped.ok) << looped.reason;
    EXPECT_GT(vl::CompressionRatio(looped.text), 2.4) << "the fixture no longer shows the loop: " << looped.text;
    const vl::WhisperTranscript t = state.Transcribe(pcm.data(), pcm.size(), Params("zh"));
    ASSERT_TRUE(t.ok) << t.reason;
    EXPECT_LE(vl::CompressionRatio(t.text), 2.4) << text << " -> " << t.text;
    EXPECT_NE(t.text.find(phrase.kept), std::string::npos) << text << " -> " << t.text;
  }
}

// A script of distinct sentences, about two and a half minutes of speech:
// every sentence is kept (window edges and seeks lose nothing) and no
// phrase comes out more often than the script says it.
TEST(WhisperDecoding, LongRecordingKeepsEverySentence) {
  VL_REQUIRE_TINY_MODEL(model);
  ASSERT_TRUE(vltest::HaveTool("espeak-ng"));
  const std::string script =
      "The morning train left the station a little after seven. "
      "Most of the passengers were reading newspapers or looking out of the windows. "
      "A young woman in a green coat was writing a letter to her brother. "
      "He had moved to the coast two years ago and rarely came home. "
      "The conductor walked slowly along the carriage and checked every ticket. "
      "Outside, the fields were covered with a thin layer of frost. "
      "Near the river a farmer was leading three horses towards a barn. "
      "The train stopped at a small village where nobody got on. "
      "After an hour the sun finally broke through the clouds. "
      "The woman finished her letter and put it into an envelope. "
      "She remembered the summer when they had built a boat together. "
      "It had leaked from the first day, but they sailed it anyway. "
      "Their father laughed at them from the bank of the lake. "
      "Those were quiet years, before the factory in the town was closed. "
      "Many families left to find work in the larger cities. "
      "Her brother found a job repairing engines in a busy harbour. "
      "He wrote that the sea was loud at night and the wind never stopped. "
      "In his last letter he asked whether she would visit in the spring. "
      "She decided to surprise him and bought a ticket the same week. "
      "The train crossed a long bridge over a valley full of mist. "
      "Children in the next seat were counting the cows they could see. "
      "An old man across the aisle had fallen asleep with his hat on. "
      "When the city appeared on the horizon, the carriage grew noisy. "
      "People stood up, collected their bags and put on their coats. "
      "The woman stayed in her seat and watched the grey buildings pass. "
      "At the central station she changed to a smaller local train. "
      "That line followed the coast for another forty minutes. "
      "Finally she stepped onto the platform and smelled the salty air. "
      "Her brother was standing by the gate, holding a paper bag of warm bread. "
      "Neither of them said anything for a moment, and then they both smiled.";
  std::vector<float> pcm = vltest::SynthesizeEnglish(script);
  ASSERT_FALSE(pcm.empty());
  ASSERT_GT(pcm.size(), static_cast<size_t>(120 * 16000)) << "the script should run over two minutes";
  vl::WhisperState state(model);
  const vl::WhisperTranscript t = state.Transcribe(pcm.data(), pcm.size(), Params("en"));
  ASSERT_TRUE(t.ok) << t.reason;
  const std::vector<std::string> hyp = Words(t.text);
  std::vector<std::string> ref;
  std::vector<size_t> sentenceOf;  // of each reference word
  std::vector<std::string> sentences;
  for (size_t from = 0; from < script.size();) {
    size_t end = script.find(". ", from);
    end = end == std::string::npos ? script.size() : end + 1;
    sentences.push_back(script.substr(from, end - from));
    for (const std::string& w : Words(sentences.back())) {
      ref.push_back(w);
      sentenceOf.push_back(sentences.size() - 1);
    }
    from = end + 1;
  }
  const std::vector<bool> found = FoundInOrder(ref, hyp);
  std::vector<int> foundIn(sentences.size(), 0), wordsIn(sentences.size(), 0);
  for (size_t i = 0; i < ref.size(); ++i) {
    ++wordsIn[sentenceOf[i]];
    foundIn[sentenceOf[i]] += found[i] ? 1 : 0;
  }
  for (size_t k = 0; k < sentences.size(); ++k)
    EXPECT_GE(100.0 * foundIn[k] / wordsIn[k], kMinSentenceShare) << "lost: " << sentences[k];
  const double coverage = 100.0 * static_cast<double>(std::count(found.begin(), found.end(), true)) /
                          static_cast<double>(ref.size());
  std::printf("tiny model on %.0f s of espeak-ng English: word coverage %.1f %%, WER %.1f %%\n",
              static_cast<double>(pcm.size()) / 16000.0, coverage, vltest::WordErrorRate({script}, {t.text}));
  EXPECT_GE(coverage, kMinCoverage) << t.text;
  std::string phrase;
  EXPECT_LE(MostRepeated(hyp, 4, &phrase), 2) << "\"" << phrase << "\" in " << t.text;
  double last = 0;
  for (const vl::WhisperSegment& s : t.segments) {
    EXPECT_GE(s.t0, last - 1e-9) << s.text;
    last = s.t1;
  }
}

// Beam search reads the recordings at least about as well as greedy
// decoding, and sampling is the same for the same seed.
TEST(WhisperDecoding, BeamSearchAndSeededSampling) {
  VL_REQUIRE_TINY_MODEL(model);
  std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_EQ(recs.size(), 5u) << "pocketsphinx-testdata is not installed";
  vl::WhisperState state(model);
  std::vector<std::string> refs, greedy, beam;
  for (const vltest::Recording& r : recs) {
    std::vector<float> pcm = vltest::ReadWav16k(r.wav);
    ASSERT_FALSE(pcm.empty()) << r.wav;
    vl::WhisperParams p = Params("en");
    vl::WhisperTranscript g = state.Transcribe(pcm.data(), pcm.size(), p);
    p.beamSize = 5;
    vl::WhisperTranscript b = state.Transcribe(pcm.data(), pcm.size(), p);
    ASSERT_TRUE(g.ok && b.ok) << g.reason << b.reason;
    refs.push_back(r.words);
    greedy.push_back(g.text);
    beam.push_back(b.text);
  }
  const double greedyWer = vltest::WordErrorRate(refs, greedy), beamWer = vltest::WordErrorRate(refs, beam);
  std::printf("tiny model WER: greedy %.1f %%, beam 5 %.1f %%\n", greedyWer, beamWer);
  EXPECT_LE(beamWer, greedyWer + 1.0);

  std::vector<float> pcm = vltest::ReadWav16k(recs[0].wav);
  vl::WhisperParams hot = Params("en");
  hot.temperatures = {1.0};
  hot.seed = 7;
  const std::string first = state.Transcribe(pcm.data(), pcm.size(), hot).text;
  EXPECT_EQ(state.Transcribe(pcm.data(), pcm.size(), hot).text, first);
  EXPECT_FALSE(first.empty());
}

// Window tokens as the model writes them (timestamps in pairs around
// text), split into segments, with the next window's start.
TEST(WhisperDecoding, WindowTokensBecomeSegmentsAndTheNextSeek) {
  VL_REQUIRE_TINY_MODEL(model);
  const vl::WhisperGenerationConfig& g = model->config().generation;
  const vl::BpeVocab& v = model->vocab();
  auto ts = [&](double seconds) { return g.timestampBegin + static_cast<int>(seconds / 0.02 + 0.5); };
  auto words = [&](const std::string& text) { return v.EncodeGreedy(text); };
  auto seq = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    std::vector<int> tokens;
    std::vector<std::string> texts;
    double nextSeek;  // seconds
  };
  const size_t window = 30 * 16000;
  const Case cases[] = {
      {"closed at the end: the whole window",
       seq({{ts(0)}, words(" One."), {ts(2), ts(2)}, words(" Two."), {ts(5)}}), {"One.", "Two."}, 30},
      {"text after the last pair: read again from it",
       seq({{ts(0)}, words(" One."), {ts(2), ts(2)}, words(" Two."), {ts(5), ts(5)}, words(" Three")}),
       {"One.", "Two."}, 5},
      {"an opening timestamp alone at the end",
       seq({{ts(0)}, words(" One."), {ts(2), ts(3)}}), {"One."}, 2},
      {"no pair: one segment to the last timestamp",
       seq({{ts(0)}, words(" Just one sentence.")}), {"Just one sentence."}, 30},
  };
  for (const Case& c : cases) {
    const vl::WindowSplit w = vl::SplitWindow(v, g, c.tokens, true, window);
    std::vector<std::string> texts;
    for (const vl::WindowSegment& s : w.segments) texts.push_back(s.text);
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_NEAR(static_cast<double>(w.advance) / 16000.0, c.nextSeek, 1e-9) << c.name;
  }
}

}  // namespace
