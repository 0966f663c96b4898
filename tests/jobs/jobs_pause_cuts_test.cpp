// Long recordings are cut at pauses for the local recognizers: no chunk
// ends inside a word spoken across the old fixed 10 s cut, nor inside one
// across the longest chunk's end (espeak-ng speech, pocketsphinx, whose
// words on this voice are too unsure to check by their text; the Whisper
// tests check the words themselves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/local/local_chunk_recognizer.h"
#include "engine/local/local_synthesizer.h"
#include "engine/local/recognizer_pool.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/common/test_support.h"
#include "tests/jobs/jobs_fixture.h"

namespace {

using vltest::TempDir;

constexpr int kRate = 16000;

std::vector<int16_t> Speak(const std::string& text) {
  vl::EspeakVoiceSettings voice;
  voice.voiceName = "en";
  std::vector<int16_t> pcm;
  EXPECT_TRUE(vl::SynthesizePcm16k(text, voice, &pcm)) << text;
  return pcm;
}

void Silence(std::vector<int16_t>& pcm, double seconds) {
  pcm.insert(pcm.end(), static_cast<size_t>(seconds * kRate), 0);
}

struct Span {
  double start, end;
};

// Appends `word` so that its middle falls on `atSeconds`, after phrases
// (with short pauses between them) that fill the time before it; the
// word's span in seconds.
Span WordAcross(std::vector<int16_t>& pcm, const std::string& word, double atSeconds,
                const std::vector<std::string>& fillers) {
  const std::vector<int16_t> spoken = Speak(word);
  const size_t start = static_cast<size_t>(atSeconds * kRate) - spoken.size() / 2;
  for (const std::string& f : fillers) {
    const std::vector<int16_t> phrase = Speak(f);
    if (pcm.size() + phrase.size() + kRate / 4 > start) break;
    pcm.insert(pcm.end(), phrase.begin(), phrase.end());
    Silence(pcm, 0.25);
  }
  EXPECT_LE(pcm.size(), start);
  pcm.insert(pcm.end(), start - std::min(start, pcm.size()), 0);
  pcm.insert(pcm.end(), spoken.begin(), spoken.end());
  Silence(pcm, 0.25);
  return Span{static_cast<double>(start) / kRate, static_cast<double>(start + spoken.size()) / kRate};
}

// The real recognizer, with the length of every chunk it is handed.
class ChunkLengths : public vl::IChunkRecognizer {
 public:
  explicit ChunkLengths(vl::IChunkRecognizer& real) : real_(real) {}
  // One at a time, so the chunks come in recording order.
  int Parallelism() const override { return 1; }
  double LongestChunkSeconds() const override { return real_.LongestChunkSeconds(); }
  vl::ChunkText Recognize(const std::vector<unsigned char>& pcm) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      order_.push_back(pcm.size());
    }
    return real_.Recognize(pcm);
  }
  // In recording order: their sums are the cut points.
  std::vector<size_t> Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_;
  }

 private:
  vl::IChunkRecognizer& real_;
  std::mutex mutex_;
  std::vector<size_t> order_;
};

std::string WriteWav(const std::string& folder, const std::vector<int16_t>& pcm) {
  const std::string raw = folder + "/speech.raw", wav = folder + "/speech.wav";
  FILE* f = std::fopen(raw.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  std::fwrite(pcm.data(), 2, pcm.size(), f);
  std::fclose(f);
  vltest::MustRun({"sox", "-t", "raw", "-r", "16000", "-b", "16", "-e", "signed", "-c", "1", raw, wav});
  return wav;
}

TEST(PauseCuts, WordsAcrossTheOldAndTheLongestCutSurviveTheJob) {
  vl::DeleteFilesInFolder(vl::GetTempFolder());
  TempDir src, out;
  const std::vector<std::string> fillers = {"the train left the station early",
                                            "we walked along the river to the old bridge",
                                            "it was a cold and windy morning", "the children played in the garden",
                                            "my brother bought a new car", "she read the letter twice"};
  std::vector<int16_t> pcm;
  const std::vector<Span> words = {WordAcross(pcm, "elephant", 10.0, fillers),   // the old fixed cut
                                   WordAcross(pcm, "umbrella", 20.0, fillers)};  // pocketsphinx's longest chunk
  for (const char* f : {"the train left the station early", "she read the letter twice"}) {
    const std::vector<int16_t> phrase = Speak(f);
    pcm.insert(pcm.end(), phrase.begin(), phrase.end());
    Silence(pcm, 0.25);
  }
  ASSERT_GT(pcm.size(), static_cast<size_t>(22 * kRate));
  const std::string wav = WriteWav(src.path(), pcm);

  vl::RecognizerPool pool(vl::RecognizerModel(), 1);
  vl::LocalChunkRecognizer pocketsphinx(pool, 1);
  ChunkLengths recognizer(pocketsphinx);
  vltest::JobsHarness jobs(/*localEngine=*/true, &recognizer);
  ASSERT_EQ(jobs.AddAndProbe({wav}, vl::ConversionMode::kSpeechToText).succeeded, 1);
  jobs.dispatcher()->SetLanguage("en");
  ASSERT_EQ(jobs.ConvertList(vl::FormatCode::kTxt, out.path()).succeeded, 1);
  EXPECT_FALSE(vltest::ReadFile(jobs.ItemOutcomes().at(0).outputPath).empty());

  size_t end = 0;
  const std::vector<size_t> taken = recognizer.Taken();
  ASSERT_GE(taken.size(), 2u);
  for (size_t bytes : taken) {
    EXPECT_LE(bytes, 20u * kRate * 2);
    end += bytes / 2;
    if (end == pcm.size()) break;
    const double at = static_cast<double>(end) / kRate;
    for (const Span& w : words) EXPECT_FALSE(at > w.start && at < w.end) << "cut at " << at << " s inside a word";
    // A pause: the 20 ms either side of the cut are all but silent.
    int peak = 0;
    for (size_t k = end - std::min<size_t>(end, 320); k < std::min(pcm.size(), end + 320); ++k)
      peak = std::max(peak, std::abs(static_cast<int>(pcm[k])));
    EXPECT_LT(peak, 1000) << "cut at " << at << " s is not at a pause";
  }
  EXPECT_EQ(end, pcm.size());
}

}  // namespace
