// Cues cut from timed words: within the time and line limits, never inside
// a word, after a phrase end where one is near, Chinese by characters; and
// a chunk's words kept in order inside their part and their chunk.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "jobs/chunk_cues.h"
#include "jobs/word_cues.h"

namespace {

// Words of `text` split at spaces, each `step` seconds long from `start`.
std::vector<vl::TimedWord> Evenly(const std::string& text, double start, double step) {
  std::vector<vl::TimedWord> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    words.push_back({start, start + step, w, 0.9});
    start += step;
  }
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words of the cues, in order, as one list.
std::vector<std::string> WordsOf(const std::vector<vl::SubtitleCue>& cues) {
  std::vector<std::string> words;
  for (const vl::SubtitleCue& c : cues) {
    std::istringstream in(c.text);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

const char kLong[] =
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
    "foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season of Light, "
    "it was the season of Darkness. Supercalifragilisticexpialidociousness-of-the-very-longest-kind ends here.";

TEST(WordCues, LimitsHoldAndNoWordIsCut) {
  struct Case {
    const char* name;
    double step;  // seconds per word
    vl::CueLimits limits;
  };
  const Case cases[] = {
      {"defaults, quick speech (lines bind)", 0.12, {}},
      {"defaults, slow speech (seconds bind)", 0.9, {}},
      {"short cues and narrow lines", 0.3, {3.0, 20, 2}},
      {"one line a cue", 0.3, {7.0, 30, 1}},
      {"lines narrower than the longest word", 0.2, {7.0, 8, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vl::TimedWord> words = Evenly(kLong, 1.0, c.step);
    const std::vector<vl::SubtitleCue> cues = vl::CuesFromWords(words, c.limits);
    ASSERT_FALSE(cues.empty());
    std::vector<std::string> expected;
    for (const vl::TimedWord& w : words) expected.push_back(w.text);
    EXPECT_EQ(WordsOf(cues), expected);
    double previousEnd = 0;
    for (const vl::SubtitleCue& cue : cues) {
      SCOPED_TRACE(cue.text);
      const std::vector<std::string> lines = Lines(cue.text);
      const bool single = WordsOf({cue}).size() == 1;
      EXPECT_GE(cue.start, previousEnd);
      EXPECT_GT(cue.end, cue.start);
      previousEnd = cue.end;
      if (single) continue;  // a word alone may be as long as it is
      EXPECT_LE(cue.end - cue.start, c.limits.maxSeconds + 1e-9);
      EXPECT_LE(static_cast<int>(lines.size()), c.limits.maxLines);
      for (const std::string& line : lines)
        EXPECT_LE(vl::CharacterCount(line), static_cast<size_t>(c.limits.maxLineChars)) << line;
    }
  }
}

TEST(WordCues, PhraseEndPreferredAndChineseCountedByCharacters) {
  struct Case {
    const char* name;
    std::vector<vl::TimedWord> words;
    vl::CueLimits limits;
    std::vector<std::string> cues;
  };
  const Case cases[] = {
      {"the cue ends after the comma, not at the last word that fits",
       Evenly("one two three four five, six seven eight nine ten", 0, 1.0),
       {7.0, 42, 2},
       {"one two three four five,", "six seven eight nine ten"}},
      {"a comma too early is passed over",
       Evenly("one, two three four five six seven eight nine ten", 0, 1.0),
       {7.0, 42, 2},
       {"one, two three four five six seven", "eight nine ten"}},
      {"two lines as even as they go",
       Evenly("alpha beta gamma delta epsilon zeta", 0, 0.2),
       {7.0, 24, 2},
       {"alpha beta gamma\ndelta epsilon zeta"}},
      {"Chinese joined without spaces, cut by characters into lines",
       {{0, 1.0, "我们今天", 0.9}, {1.0, 2.0, "去公园散步", 0.9}, {2.0, 2.5, "，", 0.9}, {2.5, 4.0, "然后回家吃饭", 0.9}},
       {7.0, 5, 2},
       {"我们今天去\n公园散步，", "然后回\n家吃饭"}},
      {"mixed scripts keep their spaces",
       {{0, 0.5, "用", 0.9}, {0.5, 1.0, "Whisper", 0.9}, {1.0, 1.5, "识别", 0.9}},
       {7.0, 42, 2},
       {"用 Whisper 识别"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<vl::SubtitleCue> cues = vl::CuesFromWords(c.words, c.limits);
    std::vector<std::string> texts;
    for (const vl::SubtitleCue& cue : cues) texts.push_back(cue.text);
    EXPECT_EQ(texts, c.cues);
  }
}

TEST(WordCues, ChunkWordsStayInOrderInsideTheirPartAndChunk) {
  vl::ChunkText t;
  t.ok = true;
  t.text = "a b c d";
  t.language = "en";
  // The second part overlaps the first and has a word past the chunk's end.
  t.segments = {{0.5, 2.0, "a b", {{0.4, 1.0, "a", 0.9}, {1.0, 2.5, "b", 0.8}}},
                {1.5, 9.0, "c d", {{1.5, 2.0, "c", 0.7}, {3.0, 12.0, "d", 0.6}}}};
  vl::TimedTranscript timed;
  vl::AppendChunkTimes(t, vl::ChunkSpan{160000, 80000}, 16000, vl::CueLimits(), timed);  // 10 s .. 15 s
  EXPECT_EQ(timed.language, "en");
  ASSERT_EQ(timed.parts.size(), 2u);
  double previous = 0;
  for (const vl::TimedText& part : timed.parts) {
    for (const vl::TimedWord& w : part.words) {
      SCOPED_TRACE(w.text);
      EXPECT_GE(w.start, previous);
      EXPECT_GE(w.end, w.start);
      EXPECT_GE(w.start, part.start);
      EXPECT_LE(w.end, part.end);
      EXPECT_GE(w.start, 10.0);
      EXPECT_LE(w.end, 15.0);
      previous = w.end;
    }
  }
  EXPECT_DOUBLE_EQ(timed.parts[0].words[0].start, 10.5);  // not before its part
  EXPECT_DOUBLE_EQ(timed.parts[0].words[1].end, 12.0);    // not past its part
  EXPECT_DOUBLE_EQ(timed.parts[1].words[0].start, 12.0);  // not before the word before it
  EXPECT_DOUBLE_EQ(timed.parts[1].words[1].end, 15.0);    // not past the chunk
  ASSERT_FALSE(timed.cues.empty());
  EXPECT_DOUBLE_EQ(timed.cues.front().start, 10.5);
  EXPECT_DOUBLE_EQ(timed.cues.back().end, 15.0);
}

// One transcript written as every timed kind: each file holds the same
// cues at the same times (tsv in milliseconds, lrc in hundredths), and the
// JSON the segments with their words.
TEST(WordCues, EveryTimedKindFromOneTranscript) {
  vl::TimedTranscript t;
  t.language = "en";
  t.parts = {{1.25, 2.5, "Hello, \"world\"", {{1.25, 1.75, "Hello,", 0.9}, {1.75, 2.5, "\"world\"", 0.8}}},
             {3.0, 125.004, "tab\there", {{3.0, 125.004, "tab\there", -1}}}};
  t.cues = {{1.25, 2.5, "Hello, \"world\""}, {3.0, 125.004, "tab\there\nsecond line"}};
  EXPECT_EQ(vl::TimedFileText(vl::FormatCode::kSrt, t),
            "1\n00:00:01,250 --> 00:00:02,500\nHello, \"world\"\n\n"
            "2\n00:00:03,000 --> 00:02:05,004\ntab\there\nsecond line\n\n");
  EXPECT_EQ(vl::TimedFileText(vl::FormatCode::kTsv, t),
            "start\tend\ttext\n1250\t2500\tHello, \"world\"\n3000\t125004\ttab here second line\n");
  EXPECT_EQ(vl::TimedFileText(vl::FormatCode::kLrc, t),
            "[00:01.25]Hello, \"world\"\n[00:03.00]tab\there second line\n[02:05.00]\n");
  const std::string json = vl::TimedFileText(vl::FormatCode::kJson, t);
  for (const char* piece : {"\"language\" : \"en\"", "\"text\" : \"Hello, \\\"world\\\" tab\\there\"",
                            "\"start\" : 1.25", "\"end\" : 125.004", "\"word\" : \"Hello,\"", "\"probability\" : 0.9"})
    EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;
  // An unknown probability is left out, not written as -1.
  EXPECT_EQ(json.find("-1"), std::string::npos) << json;
  for (vl::FormatCode kind : {vl::FormatCode::kJson, vl::FormatCode::kTsv, vl::FormatCode::kLrc})
    EXPECT_TRUE(vl::IsSubtitleKind(kind));
}

}  // namespace
