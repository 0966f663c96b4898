// The jobs' Whisper recognizer on its own: segment times within the chunk,
// a stop honoured in the middle of a window, a model that does not load
// named in the chunk's error, and the recognizer per language (any
// language a model knows, and the one found in the recording).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/local/language_recognizers.h"
#include "engine/local/whisper_chunk_recognizer.h"
#include "tests/common/test_support.h"
#include "tests/whisper/whisper_test_util.h"

namespace {

using vltest::Pcm16;

std::shared_ptr<vl::WhisperModelSlot> TinySlot() {
  return std::make_shared<vl::WhisperModelSlot>(VL_TINY_MODEL_DIR, "whisper-tiny", 2);
}

TEST(WhisperChunkRecognizer, EnglishChunkGivesItsWordsWithSegmentTimesInsideIt) {
  VL_REQUIRE_TINY_MODEL(model);
  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_FALSE(recs.empty());
  const std::vector<float> samples = vltest::ReadWav16k(recs[0].wav);
  vl::WhisperChunkRecognizer r(TinySlot(), "en", 2, 1);
  EXPECT_EQ(r.Parallelism(), 2);
  EXPECT_EQ(r.LongestChunkSeconds(), 30.0);
  const vl::ChunkText t = r.Recognize(Pcm16(samples));
  ASSERT_TRUE(t.ok) << t.error;
  EXPECT_LE(vltest::WordErrorRate({recs[0].words}, {t.text}), 10.0) << t.text;
  EXPECT_NE(t.text.front(), ' ');
  ASSERT_FALSE(t.segments.empty());
  const double seconds = static_cast<double>(samples.size()) / 16000;
  double last = 0;
  for (const vl::TimedText& s : t.segments) {
    EXPECT_GE(s.start, last - 1e-9);
    EXPECT_GE(s.end, s.start);
    EXPECT_LE(s.end, seconds + 0.02);
    EXPECT_FALSE(s.text.empty());
    last = s.end;
  }
}

TEST(WhisperChunkRecognizer, StopEndsAWindowMidway) {
  VL_REQUIRE_TINY_MODEL(model);
  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_FALSE(recs.empty());
  std::vector<float> samples;
  while (samples.size() < 29u * 16000) {
    const std::vector<float> more = vltest::ReadWav16k(recs[samples.size() % recs.size()].wav);
    samples.insert(samples.end(), more.begin(), more.end());
  }
  samples.resize(29u * 16000);
  vl::WhisperChunkRecognizer r(TinySlot(), "en", 1, 1);
  ASSERT_TRUE(r.Recognize(Pcm16({0.0f})).ok);  // loaded before the clock starts
  const auto start = std::chrono::steady_clock::now();
  // Raised after the chunk was started, while its window is worked on (a
  // whole window takes seconds on one thread): the chunk ends as stopped,
  // with no text, instead of finishing.
  auto stop = [start] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100); };
  const vl::ChunkText t = r.RecognizeUnlessStopped(Pcm16(samples), stop);
  EXPECT_FALSE(t.ok);
  EXPECT_TRUE(t.stopped);
  EXPECT_TRUE(t.text.empty());
}

TEST(WhisperChunkRecognizer, AModelThatDoesNotLoadIsNamedInTheChunksError) {
  vltest::TempDir empty;
  vl::WhisperChunkRecognizer r(std::make_shared<vl::WhisperModelSlot>(empty.path(), "whisper-base", 1), "en", 1, 1);
  const vl::ChunkText t = r.Recognize(Pcm16(std::vector<float>(16000, 0.0f)));
  EXPECT_FALSE(t.ok);
  EXPECT_FALSE(t.stopped);
  EXPECT_NE(t.error.find("whisper-base could not be loaded"), std::string::npos) << t.error;
}

// A stop asked for before the chunk begins loads no model: a folder
// without one gives a stopped chunk, not the load failure.
TEST(WhisperChunkRecognizer, StopBeforeTheChunkLoadsNoModel) {
  vltest::TempDir empty;
  vl::WhisperChunkRecognizer r(std::make_shared<vl::WhisperModelSlot>(empty.path(), "whisper-base", 1), "en", 1, 1);
  const vl::ChunkText t = r.RecognizeUnlessStopped(Pcm16(std::vector<float>(16000, 0.0f)), [] { return true; });
  EXPECT_FALSE(t.ok);
  EXPECT_TRUE(t.stopped);
  EXPECT_EQ(t.error, "stopped");
}

TEST(LanguageRecognizers, EachLanguageToItsOwnAndTheMissingOneRefused) {
  vltest::TempDir empty;
  vl::LanguageRecognizers all([](const std::string& language) { return "no model for " + language; });
  auto en = std::make_unique<vl::WhisperChunkRecognizer>(TinySlot(), "en", 3, 1);
  vl::IChunkRecognizer* english = en.get();
  all.Add("en", std::move(en));
  EXPECT_EQ(all.Languages(), std::vector<std::string>{"en"});
  EXPECT_EQ(&all.ForLanguage("en"), english);
  EXPECT_EQ(all.Parallelism(), 3);
  EXPECT_EQ(all.LongestChunkSeconds(), 30.0);
  const vl::ChunkText zh = all.ForLanguage("zh").Recognize(Pcm16({0.0f}));
  EXPECT_FALSE(zh.ok);
  EXPECT_EQ(zh.error, "no model for zh");
}

// A model that reads many languages serves the ones not added (a code it
// does not know is refused) and "auto", which finds the language: the
// recording's start is heard as English, silence as nothing, and a chunk
// tells the language it heard even when read in another.
TEST(LanguageRecognizers, AnyLanguageAndAutoFromTheModelThatFindsIt) {
  VL_REQUIRE_TINY_MODEL(model);
  const std::vector<vltest::Recording> recs = vltest::LibrivoxRecordings();
  ASSERT_FALSE(recs.empty());
  const std::vector<unsigned char> english = Pcm16(vltest::ReadWav16k(recs[0].wav));
  std::shared_ptr<vl::WhisperModelSlot> slot = TinySlot();
  vl::LanguageRecognizers all([](const std::string& language) { return "no model for " + language; });
  all.Add("en", std::make_unique<vl::WhisperChunkRecognizer>(slot, "en", 2, 1));
  EXPECT_EQ(&all.ForLanguage("auto"), &all.ForLanguage("en"));  // no model finds it yet
  EXPECT_TRUE(all.GuessLanguage(english, {}).language.empty());
  std::vector<std::string> made;
  all.SetAnyLanguage([&](const std::string& language) -> std::unique_ptr<vl::IChunkRecognizer> {
    made.push_back(language);
    if (language == "xx") return nullptr;
    return std::make_unique<vl::WhisperChunkRecognizer>(slot, language, 2, 1);
  });
  vl::IChunkRecognizer& german = all.ForLanguage("de");
  EXPECT_EQ(&all.ForLanguage("de"), &german);  // made once
  EXPECT_EQ(all.ForLanguage("xx").Recognize(english).error, "no model for xx");
  EXPECT_NE(&all.ForLanguage("auto"), &all.ForLanguage("en"));
  EXPECT_EQ(made, (std::vector<std::string>{"de", "xx", ""}));

  const vl::HeardLanguage heard = all.GuessLanguage(english, {});
  EXPECT_EQ(heard.language, "en");
  EXPECT_GT(heard.probability, 0.5);
  EXPECT_EQ(all.GuessLanguage(Pcm16(std::vector<float>(16000 * 5, 0.0f)), {}).language, "");
  const vl::ChunkText read = all.ForLanguage("de").Recognize(english);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.heard.language, "en");
  const vl::ChunkText found = all.ForLanguage("auto").Recognize(english);
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_EQ(found.heard.language, "en");
  EXPECT_LE(vltest::WordErrorRate({recs[0].words}, {found.text}), 15.0) << found.text;
}

}  // namespace
