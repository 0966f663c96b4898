// Subtitle cues from chunk texts: the recognizer's timed parts moved to
// where their chunk starts, chunk-long cues where it has none, and the
// chunks' places carried with their texts through ordered recognition.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "jobs/chunk_cues.h"
#include "jobs/ordered_recognition.h"
#include "support/paths.h"
#include "tests/common/test_support.h"

namespace {

constexpr int kRate = 16000;

struct Chunk {
  vl::ChunkText text;
  vl::ChunkSpan span;
};

vl::ChunkText Said(const std::string& text, std::vector<vl::TimedText> segments = {}) {
  vl::ChunkText t;
  t.ok = true;
  t.text = text;
  t.segments = std::move(segments);
  return t;
}

struct CueCase {
  const char* name;
  std::vector<Chunk> chunks;
  std::vector<vl::SubtitleCue> cues;
};

TEST(ChunkCues, PartsPlacedByTheirChunksStartAndChunkCuesWithoutThem) {
  // Uneven starts, as cuts at pauses give: 0 s, 7.25 s, 19.5 s.
  const vl::ChunkSpan first{0, 116000}, second{116000, 196000}, third{312000, 40000};
  const CueCase cases[] = {
      {"no parts: one cue per chunk, spanning it",
       {{Said("hello there"), first}, {Said("general kenobi"), second}},
       {{0, 7.25, "hello there"}, {7.25, 19.5, "general kenobi"}}},
      {"parts offset by their own chunk's start",
       {{Said("a b", {{0.5, 1.5, "a"}, {2, 3.25, "b"}}), first},
        {Said("c d", {{0, 4, "c"}, {4.5, 11.75, "d"}}), second},
        {Said("e", {{0.25, 2, "e"}}), third}},
       {{0.5, 1.5, "a"}, {2, 3.25, "b"}, {7.25, 11.25, "c"}, {11.75, 19, "d"}, {19.75, 21.5, "e"}}},
      {"empty and blank chunks give no cue",
       {{Said(""), first}, {Said(" \n"), second}, {Said("end"), third}},
       {{19.5, 22, "end"}}},
      {"a part past its chunk's end is kept inside the chunk",
       {{Said("late", {{6, 30, "late"}}), first}, {Said("later", {{40, 45, "later"}}), third}},
       {{6, 7.25, "late"}, {22, 22, "later"}}},
      {"negative and reversed times start at the chunk",
       {{Said("x y", {{-1, 0.5, "x"}, {3, 2, "y"}}), second}},
       {{7.25, 7.75, "x"}, {10.25, 10.25, "y"}}},
      {"parts without text: the chunk's text over the chunk",
       {{Said("whole", {{1, 2, " "}}), first}},
       {{0, 7.25, "whole"}}},
      {"blank parts among spoken ones are left out",
       {{Said("p", {{1, 2, ""}, {3, 4, "p"}}), first}},
       {{3, 4, "p"}}},
  };
  for (const CueCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<vl::SubtitleCue> cues;
    for (const Chunk& chunk : c.chunks) vl::AppendChunkCues(chunk.text, chunk.span, kRate, cues);
    ASSERT_EQ(cues.size(), c.cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_DOUBLE_EQ(cues[i].start, c.cues[i].start);
      EXPECT_DOUBLE_EQ(cues[i].end, c.cues[i].end);
      EXPECT_EQ(cues[i].text, c.cues[i].text);
    }
  }
}

TEST(ChunkCues, TheFileFollowsTheKind) {
  const std::vector<vl::SubtitleCue> cues = {{7.25, 19.5, "hello"}};
  EXPECT_EQ(vl::SubtitleFileText(vl::FormatCode::kSrt, cues), "1\n00:00:07,250 --> 00:00:19,500\nhello\n\n");
  EXPECT_EQ(vl::SubtitleFileText(vl::FormatCode::kVtt, cues), "WEBVTT\n\n00:00:07.250 --> 00:00:19.500\nhello\n\n");
  EXPECT_TRUE(vl::IsSubtitleKind(vl::FormatCode::kSrt));
  EXPECT_TRUE(vl::IsSubtitleKind(vl::FormatCode::kVtt));
  for (vl::FormatCode kind : {vl::FormatCode::kTxt, vl::FormatCode::kDoc, vl::FormatCode::kDocx, vl::FormatCode::kMp3})
    EXPECT_FALSE(vl::IsSubtitleKind(kind));
}

// Each chunk's first sample holds its start / 100, so the recognizer can
// tell where its chunk lies; chunks finish out of order on purpose.
class PlaceReportingRecognizer : public vl::IChunkRecognizer {
 public:
  explicit PlaceReportingRecognizer(int parallelism) : parallelism_(parallelism) {}
  int Parallelism() const override { return parallelism_; }
  vl::ChunkText Recognize(const std::vector<unsigned char>& pcm) override {
    const int16_t first = static_cast<int16_t>(pcm[0] | (pcm[1] << 8));
    if (parallelism_ > 1) std::this_thread::sleep_for(std::chrono::milliseconds((first * 7) % 11));
    return Said(std::to_string(first * 100), {{0.25, 0.5, "at " + std::to_string(first * 100)}});
  }

 private:
  const int parallelism_;
};

TEST(ChunkCues, OrderedRecognitionCarriesEachChunksPlaceWithItsText) {
  vltest::TempDir dir;
  const std::string pcm = dir.file("rec.pcm");
  constexpr int kSamples = 95000;  // nine 10000-sample chunks and a short last one
  {
    std::vector<int16_t> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) samples[i] = static_cast<int16_t>(i / 100);
    FILE* f = std::fopen(pcm.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(samples.data(), 2, samples.size(), f), samples.size());
    ASSERT_EQ(std::fclose(f), 0);
  }
  for (int parallelism : {1, 4}) {
    SCOPED_TRACE(parallelism);
    PlaceReportingRecognizer recognizer(parallelism);
    std::vector<vl::ChunkSpan> spans;
    std::vector<std::string> texts, appended;
    std::vector<vl::SubtitleCue> cues;
    vl::RecognitionCallbacks cb;
    cb.timed = [&](const vl::ChunkText& text, const vl::ChunkSpan& span) {
      spans.push_back(span);
      texts.push_back(text.text);
      vl::AppendChunkCues(text, span, kRate, cues);
      return true;
    };
    cb.append = [&](const std::string& text) {
      appended.push_back(text);
      return true;
    };
    const vl::RecognitionRun run = vl::RecognizeInOrder(pcm, 20000, recognizer, cb);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(spans.size(), 10u);
    EXPECT_EQ(appended, texts) << "every chunk reaches both callbacks, in one order";
    int64_t next = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(spans[i].firstSample, next);
      EXPECT_EQ(texts[i], std::to_string(spans[i].firstSample)) << "the place went with another chunk's text";
      EXPECT_DOUBLE_EQ(cues[i].start, spans[i].firstSample / double(kRate) + 0.25);
      next += spans[i].samples;
    }
    EXPECT_EQ(spans.back().samples, 5000);
    EXPECT_EQ(next, kSamples);
  }
}

TEST(ChunkCues, AFalseFromTheTimedCallbackEndsTheRun) {
  vltest::TempDir dir;
  const std::string pcm = dir.file("rec.pcm");
  vltest::WriteFile(pcm, std::string(60000, '\0'));
  for (int parallelism : {1, 3}) {
    SCOPED_TRACE(parallelism);
    PlaceReportingRecognizer recognizer(parallelism);
    int timedCalls = 0, appended = 0;
    vl::RecognitionCallbacks cb;
    cb.timed = [&](const vl::ChunkText&, const vl::ChunkSpan&) { return ++timedCalls < 2; };
    cb.append = [&](const std::string&) { return ++appended > 0; };
    const vl::RecognitionRun run = vl::RecognizeInOrder(pcm, 20000, recognizer, cb);
    EXPECT_FALSE(run.ok);
    EXPECT_FALSE(run.error.empty());
    EXPECT_EQ(timedCalls, 2);
    EXPECT_EQ(appended, 1) << "the refused chunk's text is not appended";
  }
}

}  // namespace
