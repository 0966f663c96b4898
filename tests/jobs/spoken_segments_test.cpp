// Sentence starts found in a segment's own audio, the cues made of them,
// and which lines head a chapter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text/chapter_headings.h"
#include "jobs/speech_parts.h"
#include "jobs/spoken_segments.h"

namespace vl {
namespace {

constexpr int kRate = 1000;  // one frame a millisecond keeps the numbers plain

// Audio of loud and quiet stretches (milliseconds), loud first unless the
// first length is negative (then quiet).
std::vector<int16_t> Pattern(const std::vector<int>& lengths) {
  std::vector<int16_t> pcm;
  bool loud = lengths.empty() || lengths[0] >= 0;
  for (int n : lengths) {
    pcm.insert(pcm.end(), static_cast<size_t>(n < 0 ? -n : n), loud ? 8000 : 40);
    loud = !loud;
  }
  return pcm;
}

SpokenSegment Placed(const std::string& text, const std::vector<int16_t>& pcm) {
  QuietRuns quiet(1, kRate);
  quiet.Add(pcm.data(), pcm.size() / 2);  // fed in two blocks, as a file is read
  quiet.Add(pcm.data() + pcm.size() / 2, pcm.size() - pcm.size() / 2);
  SpokenSegment s;
  s.text = text;
  s.frames = quiet.frames();
  PlaceSentences(s, quiet.Runs(), kRate);
  return s;
}

TEST(SpokenSegments, SentencesStartAfterTheLongestPausesInOrder) {
  // 200 ms of silence, a sentence with a short comma pause, a long pause,
  // the next sentence, a long pause, the last, trailing silence.
  const std::vector<int16_t> pcm = Pattern({-200, 500, 100, 400, 300, 600, 350, 500, 250});
  SpokenSegment s = Placed("One, two. Three. Four.", pcm);
  ASSERT_EQ(s.sentences, (std::vector<std::string>{"One, two. ", "Three. ", "Four."}));
  // 50 ms before each voice starts.
  EXPECT_EQ(s.sentenceStarts, (std::vector<int64_t>{150, 1450, 2400}));

  const std::vector<SubtitleCue> cues = SpokenCues({s}, kRate, 0, s.frames);
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_DOUBLE_EQ(cues[0].start, 0.150);
  EXPECT_DOUBLE_EQ(cues[0].end, 1.450);
  EXPECT_DOUBLE_EQ(cues[2].end, s.frames / 1000.0) << "the last cue lasts to the end";
}

TEST(SpokenSegments, TooFewPausesShareTheSegmentByCharacters) {
  const std::vector<int16_t> pcm = Pattern({1000});
  SpokenSegment s = Placed("Aaaa. Bbbbbbbbbbb.", pcm);  // 6 and 12 characters
  ASSERT_EQ(s.sentences.size(), 2u);
  EXPECT_EQ(s.sentenceStarts, (std::vector<int64_t>{0, 333}));
  // All silence: the one sentence starts at the start.
  SpokenSegment quiet = Placed("Hm.", Pattern({-300}));
  EXPECT_EQ(quiet.sentenceStarts, (std::vector<int64_t>{0}));
}

TEST(SpokenSegments, CuesOfAPartAreTimedFromThePartsStart) {
  SpokenSegment a = Placed("First.", Pattern({400}));
  SpokenSegment b = Placed("Second.", Pattern({-100, 400}));
  b.firstFrame = a.frames;
  const std::vector<SubtitleCue> whole = SpokenCues({a, b}, kRate, 0, a.frames + b.frames);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_DOUBLE_EQ(whole[1].start, 0.450);
  const std::vector<SubtitleCue> second = SpokenCues({a, b}, kRate, b.firstFrame, a.frames + b.frames);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_DOUBLE_EQ(second[0].start, 0.050);
  EXPECT_DOUBLE_EQ(second[0].end, 0.500);
}

SpokenSegment At(const std::string& text, int64_t first, int64_t frames, std::vector<int64_t> starts, bool heading) {
  SpokenSegment s;
  s.text = text;
  s.firstFrame = first;
  s.frames = frames;
  s.heading = heading;
  s.sentenceStarts = std::move(starts);
  s.sentences.assign(s.sentenceStarts.size(), "x");
  return s;
}

TEST(SpeechPartsTest, CutsBeforeHeadingsAndAfterEachStretchAtASentence) {
  const std::vector<SpokenSegment> segments = {
      At("Chapter 1\n", 0, 1000, {0}, true),
      At("Long text.", 1000, 200000, {0, 50000, 130000, 190000}, false),
      At("Chapter 2\n", 201000, 1000, {0}, true),
      At("Short.", 202000, 3000, {0}, false),
  };
  struct Case {
    bool chapters;
    int minutes;
    std::vector<std::pair<int64_t, int64_t>> ranges;
  } cases[] = {
      {true, 0, {{0, 201000}, {201000, 205000}}},
      {false, 0, {{0, 205000}}},
      // 1 minute at 1000 frames a second: at the first sentence start at
      // least 60000 frames after the last cut (131000, then 191000).
      {true, 1, {{0, 131000}, {131000, 191000}, {191000, 201000}, {201000, 205000}}},
      {false, 1, {{0, 131000}, {131000, 191000}, {191000, 205000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.chapters << " " << c.minutes);
    std::vector<std::pair<int64_t, int64_t>> got;
    for (const FrameRange& r : SpeechParts(segments, 205000, kRate, c.chapters, c.minutes)) got.emplace_back(r.from, r.to);
    EXPECT_EQ(got, c.ranges);
  }
  const std::vector<FrameRange> parts = SpeechParts(segments, 205000, kRate, true, 0);
  EXPECT_EQ(parts[0].heading, "Chapter 1") << "a text that opens with a heading names its first part";
  EXPECT_EQ(parts[1].heading, "Chapter 2");
}

TEST(ChapterHeadingsTest, LinesThatHeadAChapter) {
  const ChapterHeadings builtIn;
  const ChapterHeadings own("^(Prologue|Epilogue|序)");
  LinePosition start;  // at a line start, after a blank line
  LinePosition inLine;
  inLine.atLineStart = false;
  LinePosition afterLine;
  afterLine.afterBlankLine = false;
  struct Case {
    const char* line;
    const LinePosition& at;
    bool builtInHeads, ownHeads;
  } cases[] = {
      {"第一章 风起\n", start, true, true},
      {"第12回\n", start, true, true},
      {"第三百二十章　归来\n", afterLine, true, true},
      {"Chapter 1\n", start, true, true},
      {"CHAPTER XIV. The End\n", start, true, true},
      {"Part two\n", start, true, true},
      {"# A Markdown heading\n", start, true, true},
      {"### Deeper\n", start, true, true},
      {"Chapter 1\n", inLine, false, false},         // not at a line start
      {"#hashtag\n", start, false, false},
      {"Chapters are many.\n", start, false, false},
      {"Prologue\n", start, false, true},
      {"Prologue\n", afterLine, false, false},       // only standing alone after a blank line
      {"序\n", start, false, true},
      {"Prologue: a line much longer than forty characters in all\n", start, false, false},
      {"第一章 风起\n并且在同一段里继续", start, false, false},  // more than one line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(builtIn.IsHeading(c.line, c.at), c.builtInHeads);
    EXPECT_EQ(own.IsHeading(c.line, c.at), c.ownHeads);
  }
  EXPECT_FALSE(ChapterHeadings("([").valid());
  EXPECT_FALSE(ChapterHeadings("([").IsHeading("([\n", start));
}

TEST(ChapterHeadingsTest, TheLinePositionFollowsThePieces) {
  LinePosition at;
  at.After("Some words. ");
  EXPECT_FALSE(at.atLineStart);
  at.After("End of line.\n");
  EXPECT_TRUE(at.atLineStart);
  EXPECT_FALSE(at.afterBlankLine);
  at.After("\n");
  EXPECT_TRUE(at.afterBlankLine);
  at.After("Paragraph.\n\n");
  EXPECT_TRUE(at.afterBlankLine);
}

}  // namespace
}  // namespace vl
