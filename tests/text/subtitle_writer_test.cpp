// SRT and WebVTT from cues: the time formats, cue order and overlaps
// mended, texts that would break a cue, and FFmpeg reading our files back
// with the same cue times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/common/test_support.h"
#include "text/subtitle_writer.h"

namespace vl {
namespace {

// Times are rounded to the millisecond before they are split into fields; otherwise 59.9996 could
// come out as 59 seconds and 1000 milliseconds. Negative times become zero, and the hours grow
// past two digits when needed.
TEST(SubtitleWriterTest, TimeFormats) {
  struct Case {
    double seconds;
    const char* srt;
    const char* vtt;
  } cases[] = {
      {0, "00:00:00,000", "00:00:00.000"},
      {1.5, "00:00:01,500", "00:00:01.500"},
      {59.9996, "00:01:00,000", "00:01:00.000"},  // rounds up across the minute
      {61.0004, "00:01:01,000", "00:01:01.000"},
      {3600 + 23 * 60 + 45.678, "01:23:45,678", "01:23:45.678"},
      {100 * 3600.0, "100:00:00,000", "100:00:00.000"},
      {-2, "00:00:00,000", "00:00:00.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SrtTime(c.seconds), c.srt) << c.seconds;
    EXPECT_EQ(VttTime(c.seconds), c.vtt) << c.seconds;
  }
}

// Cues are sorted by start, and one that starts inside its predecessor is moved to the
// predecessor's end. The cue from 1.8 to 1.2 thus starts at 2.0, and as its end lies before that,
// it gets one millisecond: 2.000 to 2.001. The blank cue is left out and uses up no number.
TEST(SubtitleWriterTest, CuesAreOrderedWithoutOverlapAndTextsCannotBreakACue) {
  const std::vector<SubtitleCue> cues = {
      {4.0, 5.0, "third"},
      {0.5, 2.0, "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C"},  // 你好，世界
      {1.8, 1.2, "starts inside the first, ends before it starts"},
      {3.0, 3.5, "  \r\n "},  // nothing to show
      {6.0, 7.0, "line one\r\n\r\n\r\nline two --> on"},
  };
  // A blank line ends a cue in SRT, so the empty lines inside the last text are removed. The arrow
  // in the text stays as it is.
  EXPECT_EQ(WriteSrt(cues),
            "1\n00:00:00,500 --> 00:00:02,000\n\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\n\n"
            "2\n00:00:02,000 --> 00:00:02,001\nstarts inside the first, ends before it starts\n\n"
            "3\n00:00:04,000 --> 00:00:05,000\nthird\n\n"
            "4\n00:00:06,000 --> 00:00:07,000\nline one\nline two --> on\n\n");
  // WebVTT does not allow "-->" inside cue text, so here it is shortened to "->".
  EXPECT_EQ(WriteVtt(cues),
            "WEBVTT\n\n"
            "00:00:00.500 --> 00:00:02.000\n\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\n\n"
            "00:00:02.000 --> 00:00:02.001\nstarts inside the first, ends before it starts\n\n"
            "00:00:04.000 --> 00:00:05.000\nthird\n\n"
            "00:00:06.000 --> 00:00:07.000\nline one\nline two -> on\n\n");
  EXPECT_EQ(WriteSrt({}), "");
  // The header is written even without cues, since a WebVTT file must begin with it.
  EXPECT_EQ(WriteVtt({}), "WEBVTT\n\n");
}

// FFmpeg's own subtitle readers, a parser nobody here wrote.
TEST(SubtitleWriterTest, FfmpegReadsTheSameCueTimes) {
  ASSERT_TRUE(vltest::HaveTool("ffprobe"));
  std::vector<SubtitleCue> cues;
  // Each cue ends 0.623 seconds before the next begins, so the writer has no overlap to mend and
  // the times must come back unchanged.
  for (int i = 0; i < 30; ++i) cues.push_back({i * 2.5 + 0.123, i * 2.5 + 2.0, "cue " + std::to_string(i) + " \xE5\xAD\x97"});
  // Brings the hours field into play: 3700.25 seconds is 01:01:40.250.
  cues.push_back({3700.25, 3702.5, "after an hour"});
  vltest::TempDir dir;
  for (const char* ext : {"srt", "vtt"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir.file(std::string("cues.") + ext);
    vltest::WriteFile(path, std::string(ext) == "srt" ? WriteSrt(cues) : WriteVtt(cues));
    std::string out;
    // Prints one line for each packet, that is for each cue, as start and duration separated by a
    // comma.
    ASSERT_EQ(vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of",
                               "csv=p=0", path},
                              &out),
              0);
    std::istringstream lines(out);
    std::string line;
    size_t n = 0;
    while (std::getline(lines, line)) {
      // Has to come before cues[n] is used, as extra packets would index past the end.
      ASSERT_LT(n, cues.size()) << out;
      double start = 0, duration = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &start, &duration), 2) << line;
      EXPECT_NEAR(start, cues[n].start, 0.0005) << n;
      // The packet carries a duration and no end time, so the end is rebuilt from the sum.
      EXPECT_NEAR(start + duration, cues[n].end, 0.0005) << n;
      ++n;
    }
    // Catches cues that were lost, which the loop alone would not notice.
    EXPECT_EQ(n, cues.size());
  }
}

// 59.996 rounds up to a full minute, and minutes simply count on past 99, as there is no hours
// field. A line in this format has only a start time, so the end of the last cue is written as a
// line without text.
TEST(SubtitleWriterTest, LyricsLinesAreTimedToTheHundredthAndEndWithAnEmptyLine) {
  struct Case {
    double seconds;
    const char* lrc;
  } times[] = {{0, "[00:00.00]"}, {1.234, "[00:01.23]"}, {59.996, "[01:00.00]"}, {6000.5, "[100:00.50]"}, {-1, "[00:00.00]"}};
  for (const Case& c : times) EXPECT_EQ(LrcTime(c.seconds), c.lrc) << c.seconds;

  const std::vector<SubtitleCue> cues = {{0.5, 2, "one\ntwo"}, {2, 3.25, "\xE5\xAD\x97"}};
  // A cue must stay on one line, so the line feed inside "one\ntwo" becomes a space.
  EXPECT_EQ(WriteLrc(cues), "[00:00.50]one two\n[00:02.00]\xE5\xAD\x97\n[00:03.25]\n");
  EXPECT_EQ(WriteLrc({}), "");

  ASSERT_TRUE(vltest::HaveTool("ffprobe"));
  std::vector<SubtitleCue> many;
  for (int i = 0; i < 20; ++i) many.push_back({i * 3.0 + 0.37, i * 3.0 + 3.0, "line " + std::to_string(i)});
  vltest::TempDir dir;
  const std::string path = dir.file("cues.lrc");
  vltest::WriteFile(path, WriteLrc(many));
  std::string out;
  ASSERT_EQ(vltest::RunTool({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time", "-of", "csv=p=0", path}, &out),
            0);
  std::istringstream lines(out);
  std::vector<double> starts;
  for (std::string line; std::getline(lines, line);) starts.push_back(std::atof(line.c_str()));
  // One packet more than there are cues, for the closing empty line. The gaps of 0.37 seconds
  // between cues add no lines of their own.
  ASSERT_EQ(starts.size(), many.size() + 1) << out;
  // Rounding to hundredths can move a time by up to 0.005, so the tolerance is a little above
  // that.
  for (size_t i = 0; i < many.size(); ++i) EXPECT_NEAR(starts[i], many[i].start, 0.006) << i;
  EXPECT_NEAR(starts.back(), many.back().end, 0.006);
}

}  // namespace
}  // namespace vl
